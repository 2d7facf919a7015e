#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelvic {

// Column-like collections a control may carry. A list view's header columns,
// a plain column collection, and the extended items of a combo box.
enum class TColumnKind { ckHeaderColumns, ckColumns, ckItemsEx };

// What the translation engine needs from one control (or action) of a window.
// The Qt windows implement it over their widgets; tests implement it with fakes.
class ITranslatableComponent {
  public:
    virtual ~ITranslatableComponent() = default;

    // The component name the language files use for this control.
    virtual std::string ComponentName() const = 0;

    // Sets the text property `name` (matched without regard to case, e.g.
    // "Caption", "Hint", "Text"). Returns false when the control has no text
    // property of that name; nothing is changed then.
    virtual bool SetTextProperty(std::string_view name, const std::string& value) = 0;

    // Replaces the string list `listName` ("items", "tabs" or "lines") with
    // `texts`. Returns false when the control has no such list.
    virtual bool SetStringList(std::string_view listName, const std::vector<std::string>& texts) {
        (void)listName;
        (void)texts;
        return false;
    }

    // Number of entries in the collection, or -1 when the control has none.
    virtual int ColumnCount(TColumnKind kind) const {
        (void)kind;
        return -1;
    }

    // Sets the title of entry `index` of the collection. May throw when the
    // control refuses; the engine reports that.
    virtual void SetColumnTitle(TColumnKind kind, int index, const std::string& title) {
        (void)kind;
        (void)index;
        (void)title;
    }
};

// A window: a component itself (its name finds the form entry; "Caption" and
// "Hint" are set through SetTextProperty) that owns further components.
class ITranslatableWindow : public ITranslatableComponent {
  public:
    // The components the window owns, in their creation order.
    virtual std::vector<ITranslatableComponent*> OwnedComponents() = 0;
};

} // namespace zelvic
