#pragma once

#include "vcard/VCard.h"

#include <QByteArray>

// Writes cards as RFC 6350 (4.0) or RFC 2426 (3.0) asks: UTF-8, CR LF line ends, lines
// folded at 75 octets without splitting a character, parameter values quoted where
// they must be, with RFC 6868 escapes.
class VCardWriter
{
public:
    explicit VCardWriter(VCardVersion version = VCardVersion::V4_0) : m_version(version) {}

    VCardVersion version() const { return m_version; }

    // BEGIN:VCARD and the VERSION line.
    void beginCard();
    void endCard();
    // The value as it goes into the file: escaped by the caller (VCardText::escape for a
    // text; components joined by ";" for a structured value).
    void property(const QString &group, const QString &name, const QList<VCardParam> &params, const QString &value);
    void property(const QString &name, const QString &value) { property({}, name, {}, value); }

    const QByteArray &bytes() const { return m_out; }

    // A parameter value as written: RFC 6868 escapes; quoted when it holds ";", ":" or ",".
    static QString paramValue(const QString &value);
    // The line folded: at most 75 octets per line, continuations begin with one blank;
    // every line ends with CR LF.
    static QByteArray fold(QByteArrayView line);

private:
    VCardVersion m_version;
    QByteArray m_out;
};
