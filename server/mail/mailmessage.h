#pragma once
// The message the server sends for a request or mail a user sent (giden_mailler): RFC 5322 headers with
// the subject as RFC 2047 encoded words, a UTF-8 plain-text body in base64, a Date and a Message-ID.

#include "server/store/storetypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velun::appserver {

struct MailEnvelope
{
    QString from;      // the sender address of the server's configuration
    QString to;        // the recipient
    QString replyTo;   // the user's own address when it looks like one; else empty
    QString messageId; // without the angle brackets
};

// "=?UTF-8?B?...?=" words of at most 75 characters, never splitting a character, joined by CRLF and a
// blank (folded header); plain ASCII without specials stays as it is.
QByteArray encodeHeaderWords(const QString& text);

// RFC 5322 date in English, with the offset of `at`: "Sun, 13 Dec 2026 10:04:05 +0300".
QByteArray mailDate(const QDateTime& at);

// The lines of a comma text as the client writes it (quoted items with doubled quotes; unquoted items up
// to the next comma).
QStringList commaTextLines(const QString& commaText);

// The body: the sender's data labelled in Turkish, then the message's lines.
QString mailBody(const store::OutgoingMailEntry& mail);

// The whole message, CRLF line ends, lines of at most 76 characters.
QByteArray composeMail(const store::OutgoingMailEntry& mail, const MailEnvelope& envelope,
                       const QDateTime& at);

} // namespace velun::appserver
