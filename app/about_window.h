#pragma once

#include <QDialog>

namespace ovelin::app {

// The About window "关于": 329 x 193, modal, always naming the product by its own name.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace ovelin::app
