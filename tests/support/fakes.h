#pragma once

// Fakes of the platform seams, with scripted answers and records of what the
// handlers did to them.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/busy_cursor.h"
#include "platform/process_launcher.h"
#include "platform/seams.h"

namespace kavrun::testing {

class FakeTextBox : public TextBox {
  public:
    std::function<void()> onChange;
    int changes = 0;
    Text value;

    Text text() const override { return value; }
    void setText(const Text& text) override {
        value = text;
        ++changes;
        if (onChange) {
            onChange();
        }
    }
};

class FakeControl : public ResizableControl {
  public:
    int width = -1;
    int height = -1;
    void resize(int w, int h) override {
        width = w;
        height = h;
    }
};

class FakeWindow : public WindowView {
  public:
    Text currentTitle;
    std::vector<Text> titles;  // every title set, in order
    bool visible = true;
    OuterSize size{517, 343};

    void setTitle(const Text& title) override {
        currentTitle = title;
        titles.push_back(title);
    }
    Text title() const override { return currentTitle; }
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    OuterSize outerSize() const override { return size; }
};

class FakeLinkLabel : public LinkLabel {
  public:
    Text currentCaption;
    Text currentAddress;
    bool isVisited = false;
    void setCaption(const Text& caption) override { currentCaption = caption; }
    Text caption() const override { return currentCaption; }
    void setAddress(const Text& address) override { currentAddress = address; }
    Text address() const override { return currentAddress; }
    void setVisited(bool visited) override { isVisited = visited; }
    bool visited() const override { return isVisited; }
};

// Records the busy cursor's shows and restores.
class FakeBusyCursor : public BusyCursor {
  public:
    int shows = 0;
    int restores = 0;
    bool busy() const { return shows > restores; }
    void show() override { ++shows; }
    void restore() override { ++restores; }
};

// Answers message boxes from a script; a box without a scripted answer is
// answered as if closed (Cancel, or OK for a box with only OK).
class ScriptedMessageBoxes : public MessageBoxes {
  public:
    struct Shown {
        MessageKind kind;
        Text message;
    };
    std::vector<Shown> shown;
    std::deque<MessageAnswer> answers;
    // Runs while a box is up, as a nested handler would.
    std::function<void()> whileShown;

    // The messages shown, in order.
    std::vector<Text> texts() const {
        std::vector<Text> all;
        for (const Shown& box : shown) {
            all.push_back(box.message);
        }
        return all;
    }

    MessageAnswer show(MessageKind kind, const Text& message) override {
        shown.push_back({kind, message});
        if (whileShown) {
            whileShown();
        }
        if (!answers.empty()) {
            const MessageAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return (kind == MessageKind::Information || kind == MessageKind::Warning)
                   ? MessageAnswer::Ok
                   : MessageAnswer::Cancel;
    }
};

// Time moves only when the code sleeps.
class FakeClock : public Clock {
  public:
    std::int64_t now = 1000;
    std::vector<int> sleeps;
    Text stamp = "20261213-101500";

    std::int64_t monotonicMs() override { return now; }
    void sleepMs(int milliseconds) override {
        sleeps.push_back(milliseconds);
        now += milliseconds;
    }
    Text timestamp() override { return stamp; }
};

class FakeEventPump : public EventPump {
  public:
    int dispatches = 0;
    // Runs on the given dispatch (1-based), as an event handled during a wait.
    std::map<int, std::function<void()>> onDispatch;

    void dispatchPending() override {
        ++dispatches;
        const auto found = onDispatch.find(dispatches);
        if (found != onDispatch.end()) {
            found->second();
        }
    }
};

class FakeRegistry : public FileTypeRegistry {
  public:
    std::map<Text, Text> values;
    std::vector<Text> reads;
    Text defaultValue(const Text& key) override {
        reads.push_back(key);
        const auto found = values.find(key);
        return found == values.end() ? Text() : found->second;
    }
};

// Records every text put on it; `works` false is a clipboard that another
// program holds.
class FakeClipboard : public Clipboard {
  public:
    std::vector<Text> placed;
    bool works = true;
    bool setText(const Text& text) override {
        placed.push_back(text);
        return works;
    }
};

// Starts nothing: records each start, and every argument of every start in
// `opened`; `starts` false is a launcher whose starts fail.
class RecordingLauncher : public ProcessLauncher {
  public:
    std::vector<std::pair<std::string, std::vector<Text>>> started;
    std::vector<Text> opened;
    bool starts = true;
    bool start(const std::string& program, const std::vector<Text>& arguments) override {
        started.emplace_back(program, arguments);
        opened.insert(opened.end(), arguments.begin(), arguments.end());
        return starts;
    }
};

}  // namespace kavrun::testing
