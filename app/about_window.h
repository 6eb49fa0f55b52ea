#pragma once

#include <QDialog>
#include <optional>
#include <string>

namespace ovelin::app {

// What the About window says about this copy of the program beyond its name and version.
struct AboutFacts {
    std::string catalogueSource;              // empty: no catalogue read yet
    std::optional<std::string> aria2Version;  // nothing: no aria2 found
};

// The About window: the product's picture, name and version, what it does, and the facts a user
// quotes when asking for help (licence, home page, catalogue source, aria2 and Qt versions) in a
// text that can be selected and copied.
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    explicit AboutWindow(const AboutFacts& facts, QWidget* parent = nullptr);

    // The facts' text as the window shows it, one "name：value" line each.
    static QString factsText(const AboutFacts& facts);
};

}  // namespace ovelin::app
