#pragma once

#include "app/Translatable.h"

#include <QObject>
#include <QWidget>
#include <memory>
#include <vector>

namespace zelvic::ui {

// A Qt window as the translation engine sees it: the window's object name finds its
// form entry, and every object below it with an object name (actions, labels,
// buttons, boxes, lists) is one of its components, in creation order.
//
// Texts: "Caption" is a label's, button's or action's text, a group box's or menu's
// title and the window's title; "Hint" the tool tip (and an action's status tip);
// "Text" an edit box's text. Lists: a combo box's or list widget's "items". Columns:
// an item view's header titles.
class TQtTranslatableWindow : public ITranslatableWindow {
  public:
    explicit TQtTranslatableWindow(QWidget& window);
    ~TQtTranslatableWindow() override;

    std::string ComponentName() const override;
    bool SetTextProperty(std::string_view name, const std::string& value) override;
    std::vector<ITranslatableComponent*> OwnedComponents() override;

  private:
    QWidget& FWindow;
    std::vector<std::unique_ptr<ITranslatableComponent>> FComponents;
};

// Translates window and its components from the active language (native texts where
// it has none).
void TranslateWindow(QWidget& window);

} // namespace zelvic::ui
