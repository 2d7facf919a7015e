/*
 * Lets the translation engine write texts into a Qt window through plain interfaces.
 * TranslateWindow wraps the window in a TQtTranslatableWindow and hands it to the engine, which
 * can ask for the components and set their properties by name. Each component is a thin
 * TQtComponent that casts its object to the widget kinds it knows and returns false when a text or
 * list does not fit. The texts land directly in the Qt objects, so the wrappers can go once the
 * translation is done.
 */
#include "ui/QtTranslation.h"

#include "app/ACGlobal.h"
#include "base/Ascii.h"
#include "ui/QtText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <stdexcept>

namespace zelvic::ui {

namespace {

bool Is(std::string_view name, const char* property) {
    return text::SameText(name, property);
}

// One named object of a window.
class TQtComponent : public ITranslatableComponent {
  public:
    // Keeps a reference only, so the object has to outlive the component.
    explicit TQtComponent(QObject& object) : FObject(object) {}

    std::string ComponentName() const override { return FromQ(FObject.objectName()); }

    bool SetTextProperty(std::string_view name, const std::string& value) override {
        const QString text = ToQ(value);
        if (Is(name, "Caption")) return SetCaption(text);
        if (Is(name, "Hint")) {
            if (auto* a = qobject_cast<QAction*>(&FObject)) {
                a->setToolTip(text);
                a->setStatusTip(text);
                return true;
            }
            if (auto* w = qobject_cast<QWidget*>(&FObject)) {
                w->setToolTip(text);
                return true;
            }
            return false;
        }
        // On anything but an edit box, Text means the same as Caption.
        if (Is(name, "Text")) {
            if (auto* e = qobject_cast<QLineEdit*>(&FObject)) {
                e->setText(text);
                return true;
            }
            return SetCaption(text);
        }
        return false;
    }

    // A combo box grows or shrinks to match texts, whereas tabs and list widgets keep their number
    // of entries: with 3 tabs and 5 texts the last two texts are ignored, and with 2 texts the
    // third tab keeps its title.
    bool SetStringList(std::string_view listName, const std::vector<std::string>& texts) override {
        if (!Is(listName, "items")) return false;
        if (auto* c = qobject_cast<QComboBox*>(&FObject)) {
            // The choice is kept: the list only changes its words.
            const int current = c->currentIndex();
            // Adding and removing items can move the current index; without the blocker, listeners
            // would take that for a new choice.
            const QSignalBlocker quiet(c);
            for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
                if (i < c->count())
                    c->setItemText(i, ToQ(texts[static_cast<std::size_t>(i)]));
                else
                    c->addItem(ToQ(texts[static_cast<std::size_t>(i)]));
            }
            while (c->count() > static_cast<int>(texts.size()))
                c->removeItem(c->count() - 1);
            // A choice beyond the new end falls back to the last item: index 4 with 3 texts
            // becomes 2. An empty list gives -1, no choice. A current of -1 is put back as well,
            // although adding to an empty box selects its first item.
            c->setCurrentIndex(std::min(current, c->count() - 1));
            return true;
        }
        if (auto* t = qobject_cast<QTabWidget*>(&FObject)) {
            for (int i = 0; i < static_cast<int>(texts.size()) && i < t->count(); ++i)
                t->setTabText(i, ToQ(texts[static_cast<std::size_t>(i)]));
            return true;
        }
        if (auto* l = qobject_cast<QListWidget*>(&FObject)) {
            for (int i = 0; i < static_cast<int>(texts.size()) && i < l->count(); ++i)
                l->item(i)->setText(ToQ(texts[static_cast<std::size_t>(i)]));
            return true;
        }
        return false;
    }

    int ColumnCount(TColumnKind kind) const override {
        if (kind != TColumnKind::ckHeaderColumns) return -1;
        const auto* view = qobject_cast<QAbstractItemView*>(&FObject);
        if (!view || !view->model()) return -1;
        return view->model()->columnCount();
    }

    void SetColumnTitle(TColumnKind kind, int index, const std::string& title) override {
        auto* view = qobject_cast<QAbstractItemView*>(&FObject);
        // The order of the tests matters: the model is used only after the view and the model are
        // known to exist. setHeaderData is part of the condition, so a model that refuses the
        // title throws too.
        if (kind != TColumnKind::ckHeaderColumns || !view || !view->model() ||
            !view->model()->setHeaderData(index, Qt::Horizontal, ToQ(title)))
            throw std::runtime_error("the list takes no title for column " + std::to_string(index));
    }

  private:
    bool SetCaption(const QString& text) {
        if (auto* a = qobject_cast<QAction*>(&FObject)) {
            a->setText(text);
            return true;
        }
        if (auto* l = qobject_cast<QLabel*>(&FObject)) {
            l->setText(text);
            return true;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(&FObject)) {
            b->setText(text);
            return true;
        }
        if (auto* g = qobject_cast<QGroupBox*>(&FObject)) {
            g->setTitle(text);
            return true;
        }
        if (auto* m = qobject_cast<QMenu*>(&FObject)) {
            m->setTitle(text);
            return true;
        }
        return false;
    }

    QObject& FObject;
};

} // namespace

TQtTranslatableWindow::TQtTranslatableWindow(QWidget& window) : FWindow(window) {}

TQtTranslatableWindow::~TQtTranslatableWindow() = default;

std::string TQtTranslatableWindow::ComponentName() const {
    return FromQ(FWindow.objectName());
}

bool TQtTranslatableWindow::SetTextProperty(std::string_view name, const std::string& value) {
    if (Is(name, "Caption")) {
        FWindow.setWindowTitle(ToQ(value));
        return true;
    }
    if (Is(name, "Hint")) {
        FWindow.setToolTip(ToQ(value));
        return true;
    }
    return false;
}

std::vector<ITranslatableComponent*> TQtTranslatableWindow::OwnedComponents() {
    // The returned pointers belong to FComponents and end with the next call or with this wrapper.
    // findChildren searches all levels below the window, not just its direct children.
    FComponents.clear();
    std::vector<ITranslatableComponent*> out;
    for (QObject* o : FWindow.findChildren<QObject*>()) {
        if (o->objectName().isEmpty()) continue;
        FComponents.push_back(std::make_unique<TQtComponent>(*o));
        out.push_back(FComponents.back().get());
    }
    return out;
}

void TranslateWindow(QWidget& window) {
    TQtTranslatableWindow w(window);
    ACGlobal().TM().Translate(w);
}

} // namespace zelvic::ui
