/*
 * Decides whether a GBK address may be handed to a browser. The address is read tolerantly as a
 * URL and must parse as valid, have a host, and use the http or https scheme.
 */
#include "platform/web_address.h"

#include <QUrl>

#include "platform/gbk.h"

namespace kavrun {

bool IsWebAddress(const Text& address) {
    // An empty address or one starting with a dash is refused before any parsing, whatever the URL
    // reading would make of it.
    if (address.empty() || address.front() == '-') {
        return false;
    }
    const QUrl url(gbk::toUnicode(address), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace kavrun
