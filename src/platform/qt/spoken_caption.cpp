#include "platform/qt/spoken_caption.h"

namespace kavrun {

namespace {

// Whether `caption` from `at` on is `tail` alone, or `tail` and a last line
// break (where a pattern's end of text also matches).
bool EndsHere(const QString& caption, qsizetype at, QStringView tail) {
    const QStringView rest = QStringView(caption).sliced(at);
    return rest == tail ||
           (rest.size() == tail.size() + 1 && rest.startsWith(tail) && rest.back() == u'\n');
}

// The length of "(&K)" at `at`, K one character (not a line break); 0 if none.
qsizetype AccessKeyAt(const QString& caption, qsizetype at) {
    if (caption.size() - at < 4 || caption[at] != u'(' || caption[at + 1] != u'&') {
        return 0;
    }
    const bool pair = caption[at + 2].isHighSurrogate() && at + 3 < caption.size() &&
                      caption[at + 3].isLowSurrogate();
    const qsizetype close = at + (pair ? 4 : 3);
    if (caption[at + 2] == u'\n' || close >= caption.size() || caption[close] != u')') {
        return 0;
    }
    return close + 1 - at;
}

}  // namespace

// Read left to right: "(&K)" anywhere, a lone "&" anywhere, and "..." or "…"
// at the end are left out. By hand, as compiling a regular expression for
// it cost the start a fifth of a millisecond.
QString SpokenCaption(QString caption) {
    QString spoken;
    spoken.reserve(caption.size());
    qsizetype at = 0;
    while (at < caption.size()) {
        if (const qsizetype key = AccessKeyAt(caption, at); key > 0) {
            at += key;
        } else if (caption[at] == u'&') {
            ++at;
        } else if (EndsHere(caption, at, u"...")) {
            at += 3;
        } else if (EndsHere(caption, at, u"…")) {
            at += 1;
        } else {
            spoken += caption[at++];
        }
    }
    return spoken.trimmed();
}

}  // namespace kavrun
