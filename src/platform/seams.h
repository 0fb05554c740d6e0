#pragma once

// The seams through which handlers reach the toolkit. Each is the short list
// of operations that the handlers name; the application implements them on
// the real widgets and the tests on fakes.

#include <cstdint>

#include "platform/text.h"

namespace kavrun {

// An edit box. Setting its text is a change of the box: the change handling
// runs at once, before setText returns, even when the text is unchanged.
class TextBox {
  public:
    virtual ~TextBox() = default;
    virtual Text text() const = 0;
    virtual void setText(const Text& text) = 0;
};

// A control that can be resized in place (its top-left corner stays).
class ResizableControl {
  public:
    virtual ~ResizableControl() = default;
    virtual void resize(int width, int height) = 0;
};

struct OuterSize {
    int width = 0;
    int height = 0;
};

// A top-level window: title, visibility and outer size (frame included).
class WindowView {
  public:
    virtual ~WindowView() = default;
    virtual void setTitle(const Text& title) = 0;
    virtual Text title() const = 0;
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual OuterSize outerSize() const = 0;
};

// The hyperlink label: its caption, the web address of the article it stands
// for, and its visited mark. A press runs its handler, which does the opening.
class LinkLabel {
  public:
    virtual ~LinkLabel() = default;
    virtual void setCaption(const Text& caption) = 0;
    virtual Text caption() const = 0;
    virtual void setAddress(const Text& address) = 0;
    virtual Text address() const = 0;
    virtual void setVisited(bool visited) = 0;
    virtual bool visited() const = 0;
};

// Message boxes, by their standard style values. Every box has the caption
// "信息：" and is modal to the program.
enum class MessageKind : int {
    Information = 64,
    Warning = 48,
    OkCancel = 33,
    YesNoCancel = 35,
    YesNo = 36,
};

enum class MessageAnswer { Ok, Cancel, Yes, No };

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Closing an OK/Cancel or Yes/No/Cancel box answers Cancel.
    virtual MessageAnswer show(MessageKind kind, const Text& message) = 0;
};

// A monotonic millisecond clock, a sleep, and the local time for file names.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t monotonicMs() = 0;
    virtual void sleepMs(int milliseconds) = 0;
    // "YYYYMMDD-HHMMSS" in local time.
    virtual Text timestamp() = 0;
};

// Dispatches the window events that are waiting, so the GUI stays live.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void dispatchPending() = 0;
};

// The desktop's file-type registry, read by key: the key "." + extension
// gives the extension's class, the key of a class gives its description.
// No answer is the empty text.
class FileTypeRegistry {
  public:
    virtual ~FileTypeRegistry() = default;
    virtual Text defaultValue(const Text& key) = 0;
};

// The desktop clipboard's text.
class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // True when the clipboard holds the text afterwards.
    virtual bool setText(const Text& text) = 0;
};

}  // namespace kavrun
