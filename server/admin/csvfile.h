#pragma once
// Reading the CSV files the admin command line imports (catalogue, account movements).
//
// The file: UTF-8 (a byte order mark is allowed), one header row, then one record per row. The delimiter
// is the one of ";", "," or tab that the header row uses most. Fields may be quoted with double quotes
// (a doubled quote inside stands for one; quoted fields may hold delimiters and line breaks).
// Every refusal names the line it is about: "Satır 7: ...".

#include "protocol/errors.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace velun::appserver {

// A row or the file was refused; message() starts with the line number ("Satır 7: ...").
class ImportError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EImportError"); }
};

namespace csv {

struct Record
{
    int line = 0; // where the record starts in the file
    QStringList fields;
};

[[noreturn]] void refuse(int line, const QString& why);

// The records of the file, header first; blank lines are skipped. Refuses bytes that are not UTF-8 and
// broken quoting.
std::vector<Record> read(const QByteArray& bytes);

// A number as people and spreadsheets write it: "." or "," before the decimals, no thousands separators
// ("1.234,50" is ambiguous and refused). Never depends on the locale.
bool parseNumber(QString s, double& out);

} // namespace csv
} // namespace velun::appserver
