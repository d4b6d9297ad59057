#pragma once

#include <QByteArray>
#include <QString>
#include <libxml/xmlstring.h>

// The XML layer's one crossing between our texts and libxml2's xmlChar; only the layer's own
// sources include it.
namespace vexo::xml {

// libxml2's BAD_CAST, spelled once.
inline const xmlChar* xmlText(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

inline const xmlChar* utf8(const QByteArray& bytes) {
    return xmlText(bytes.constData());
}

inline QString fromXml(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

} // namespace vexo::xml
