#pragma once

#include <QDialog>
#include <QString>

#include "storage/user_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace ovelin::app {

// "设置": the download folder (changed with the menu's chooser), the maximum download speed, the
// connections per server, the proxy and whether "下载后运行软件" keeps its tick. Shows the stored
// settings; "确定" stores them, or keeps the dialog open and says what is wrong (a proxy address
// that does not parse). A proxy password is kept for this run only, never stored.
class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    SettingsDialog(storage::UserSettings& settings, const QString& downloadFolder, bool runAfterTicked,
                   QWidget* parent = nullptr);

    // The password typed for the proxy (empty: none), for this run.
    QString proxyPassword() const;
    // What the form says, as stored on "确定"; nothing when a field is wrong (`problem` says which).
    bool readForm(std::int64_t& speedLimit, storage::ProxyChoice& proxy, QString& problem) const;

  signals:
    void chooseFolderRequested();

  public slots:
    void accept() override;
    void setDownloadFolder(const QString& folder);

  private:
    void updateProxyFields();

    storage::UserSettings& m_settings;
    bool m_runAfterTicked;
    QLabel* m_folder = nullptr;
    QSpinBox* m_speed = nullptr;
    QComboBox* m_speedUnit = nullptr;
    QSpinBox* m_connections = nullptr;
    QRadioButton* m_noProxy = nullptr;
    QRadioButton* m_systemProxy = nullptr;
    QRadioButton* m_manualProxy = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QSpinBox* m_proxyPort = nullptr;
    QLineEdit* m_proxyUser = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
    QLineEdit* m_bypass = nullptr;
    QCheckBox* m_rememberRunAfter = nullptr;
    QLabel* m_problem = nullptr;
};

}  // namespace ovelin::app
