#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QTabWidget;

namespace ovelin::ui {
class EntryCheckList;
class PictureButton;
}  // namespace ovelin::ui

namespace ovelin::app {

// The page "系统选择" of the main window: the entries of the shown category as tiles
// ("选择列表框1") or as a check list ("超级列表框1") with "全选" and "下载选中软件". Every control keeps
// its layout name from the role table.
class CataloguePage : public QWidget {
    Q_OBJECT
  public:
    // The page adds itself to `tabs` as its first page; its controls are placed on the tab control,
    // headers included.
    explicit CataloguePage(QTabWidget* tabs);

    // The check list with its two buttons (multi-task mode), or the tiles.
    void showMode(bool multiTask);
    // The entries of the ticked rows of the check list, in row order.
    std::vector<std::string> tickedEntries() const;
    // The "已下载" marks of the tiles that can be downloaded and of the rows.
    void showDownloadedMarks(const std::function<bool(const std::string& entry)>& isDownloaded);

    QListWidget* tileList() const { return m_tileList; }
    ui::EntryCheckList* checkList() const { return m_checkList; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    ui::PictureButton* downloadButton() const { return m_downloadButton; }

  signals:
    // "下载选中软件".
    void downloadSelectedClicked();
    // Tiles or rows were added: their marks are due.
    void entriesAdded();

  protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void tickAll(bool ticked);
    void placeControls();

    QTabWidget* m_tabs;
    QListWidget* m_tileList = nullptr;
    ui::EntryCheckList* m_checkList = nullptr;
    QCheckBox* m_selectAll = nullptr;
    ui::PictureButton* m_downloadButton = nullptr;
};

}  // namespace ovelin::app
