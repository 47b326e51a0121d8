#pragma once
// A printed report: a flow of headings, texts, label/value lists and tables laid out on A4 pages and
// rendered to PDF with cairo and pango (fonts embedded, any Unicode text shaped by pango). Every page
// carries the same header (the distributor, the report's title, its lines, the time it was printed) and
// "Sayfa i / N" at its foot; a table that goes on to the next page repeats its column titles there.
//
// Table cells are one line each: a text that does not fit is cut with "…", a number is set smaller;
// column titles, headings, texts and values wrap.
// Rendering runs twice (the first time only to count the pages), so a report is laid out exactly as it
// is counted. The object is built on one thread and rendered there; every render has its own cairo and
// pango objects, so reports render on several threads at once.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velun::appserver::reports {

// cairo failed to write the document.
class RenderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ReportHeader
{
    QString distributor; // top left, on every page
    QString title;
    QStringList lines; // under the title: dates, the customer ...
    QString printed;   // top right, e.g. "Yazdırma: 05.06.2025 14:30"
    bool landscape = false;
};

struct ReportColumn
{
    QString title;
    double weight = 1; // columns share the width of the page in proportion to their weights
    // Numbers: right-aligned and never cut (a number wider than its cell is set smaller).
    bool alignRight = false;
    // Never cut either (dates, codes that must be read whole), left-aligned.
    bool whole = false;
};

class PdfReport
{
public:
    explicit PdfReport(ReportHeader header);

    void heading(const QString& text);
    void paragraph(const QString& text);
    // A list of "label  value" lines; values wrap.
    void fields(const QList<std::pair<QString, QString>>& pairs);
    // Starts a table; the rows that follow belong to it until the next block.
    void table(const QList<ReportColumn>& columns);
    void row(const QStringList& cells);
    void totalRow(const QStringList& cells); // bold, set off by a line
    void space(double points);

    // The PDF document. Throws RenderError when cairo fails.
    QByteArray render() const;
    // Pages of the last render.
    int pageCount() const { return m_pages; }

    struct Row
    {
        QStringList cells;
        bool total = false;
    };
    struct Block
    {
        enum Kind
        {
            Heading,
            Paragraph,
            Fields,
            Table,
            Space
        } kind = Paragraph;
        QString text;
        QList<std::pair<QString, QString>> pairs;
        QList<ReportColumn> columns;
        std::vector<Row> rows;
        double points = 0;
    };

private:
    ReportHeader m_header;
    std::vector<Block> m_blocks;
    mutable int m_pages = 0;
};

} // namespace velun::appserver::reports
