/*
 * Turns a report, recorded as a list of blocks (headings, paragraphs, label and value fields,
 * tables with plain and total rows, vertical space), into an A4 PDF laid out with pango and drawn
 * with cairo. The PdfReport methods only append blocks; render() then runs Renderer twice over
 * them. The first pass measures every layout, breaks pages and sends its output to a discarding
 * stream to learn the page count; the second measures the same way, draws as well, and writes the
 * PDF into a QByteArray with that count in each footer. If the two passes count different pages,
 * render() throws.
 */
#include "server/reports/pdfreport.h"

#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <memory>
#include <pango/pangocairo.h>
#include <stdexcept>

namespace velun::appserver::reports {
namespace {

// A4 in points (1/72 inch), the unit of the whole layout.
constexpr double kA4Short = 595.276;
constexpr double kA4Long = 841.890;
// With these side margins a portrait page has 595.276 − 72 = 523.276 points of content width, a
// landscape one 769.89.
constexpr double kMarginLeft = 36;
constexpr double kMarginRight = 36;
constexpr double kMarginTop = 32;
constexpr double kFooterHeight = 44; // below the content: the footer's line and text
// A table row is one line of cell text plus 2 × 2.5 points, computed once as m_cellHeight.
constexpr double kCellPadX = 3;
constexpr double kCellPadY = 2.5;
constexpr double kSmallestNumber = 4.5; // a number is never set smaller than this

struct PageSize
{
    double width, height;
};

PageSize pageSizeOf(const ReportHeader& header)
{
    return header.landscape ? PageSize{kA4Long, kA4Short} : PageSize{kA4Short, kA4Long};
}

// fonts-dejavu-core: every Turkish letter, on every machine the server is set up on.
constexpr const char* kFamily = "DejaVu Sans";

// Sizes are in points, which pango takes as such because the context's resolution is set to 72.
struct Font
{
    double size;
    bool bold;
};
constexpr Font kDistributorFont{11, true};
constexpr Font kTitleFont{15, true};
constexpr Font kHeaderLineFont{9, false};
constexpr Font kSmallFont{7.5, false};
constexpr Font kHeadingFont{10.5, true};
constexpr Font kTextFont{9, false};
constexpr Font kLabelFont{8.5, true};
constexpr Font kValueFont{8.5, false};
constexpr Font kCellFont{8, false};
constexpr Font kCellBoldFont{8, true};

// Deleter that lets LayoutPtr release a pango layout with g_object_unref when it goes out of
// scope.
struct UnrefObject
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, UnrefObject>;

// Pango measures in units of 1/PANGO_SCALE of a point: with PANGO_SCALE at 1024, 8 points are 8192
// units; toPango truncates any fraction.
double fromPango(int units)
{
    return static_cast<double>(units) / PANGO_SCALE;
}

int toPango(double points)
{
    return static_cast<int>(points * PANGO_SCALE);
}

// Lays out and (when drawing) draws one pass of a report on a cairo PDF surface.
class Renderer
{
public:
    // Content ends 44 points above the page bottom and the footer text starts 32 above it: on a
    // portrait page at 797.89 and 809.89.
    Renderer(const ReportHeader& header, cairo_surface_t* surface, bool draw, int totalPages)
        : m_header(header), m_draw(draw), m_totalPages(totalPages), m_page(pageSizeOf(header)),
          m_contentWidth(m_page.width - kMarginLeft - kMarginRight),
          m_contentBottom(m_page.height - kFooterHeight), m_footerY(m_page.height - 32)
    {
        m_cr = cairo_create(surface);
        // The font map is pango's default of this thread: each worker thread has its own.
        m_context = pango_cairo_create_context(m_cr);
        // Font sizes in points on a surface measured in points.
        pango_cairo_context_set_resolution(m_context, 72);
        // Hinting is turned off so measured sizes are not rounded to a device grid and scale with
        // the font size, as the shrink ratio in cell() assumes.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        // Needs m_context, so it comes after the context is set up; every table row is this tall.
        m_cellHeight = textHeight(kCellFont) + 2 * kCellPadY;
    }

    ~Renderer()
    {
        g_object_unref(m_context);
        cairo_destroy(m_cr);
    }

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Starts the first page, lays out each block in order and closes the last page; returns the
    // page count. Cairo errors stick to the context, so one check at the end covers every drawing
    // call.
    int run(const std::vector<PdfReport::Block>& blocks)
    {
        beginPage();
        for (const PdfReport::Block& b : blocks) {
            switch (b.kind) {
            case PdfReport::Block::Heading:
                heading(b.text);
                break;
            case PdfReport::Block::Paragraph:
                paragraph(b.text);
                break;
            case PdfReport::Block::Fields:
                fields(b.pairs);
                break;
            case PdfReport::Block::Table:
                table(b);
                break;
            case PdfReport::Block::Space:
                // Space stops at the content bottom, so it never opens a page by itself; the next
                // block's fit test decides.
                m_y = std::min(m_y + b.points, m_contentBottom);
                break;
            }
        }
        endPage();
        const cairo_status_t status = cairo_status(m_cr);
        if (status != CAIRO_STATUS_SUCCESS)
            throw RenderError(cairo_status_to_string(status));
        return m_pageNo;
    }

private:
    // Width 0 leaves the layout unbounded. Wrapped text breaks between words, and inside a word
    // only when one word is wider than the line; unwrapped text stays on one line, cut at the end
    // with an ellipsis when wider than width.
    LayoutPtr layout(const QString& text, Font font, double width, bool wrap,
                     PangoAlignment align = PANGO_ALIGN_LEFT)
    {
        LayoutPtr l(pango_layout_new(m_context));
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family_static(desc, kFamily);
        pango_font_description_set_size(desc, toPango(font.size));
        pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(l.get(), desc);
        pango_font_description_free(desc);
        if (width > 0)
            pango_layout_set_width(l.get(), toPango(width));
        if (wrap) {
            pango_layout_set_wrap(l.get(), PANGO_WRAP_WORD_CHAR);
        } else {
            pango_layout_set_single_paragraph_mode(l.get(), TRUE);
            pango_layout_set_ellipsize(l.get(), PANGO_ELLIPSIZE_END);
        }
        pango_layout_set_alignment(l.get(), align);
        const QByteArray utf8 = text.toUtf8();
        pango_layout_set_text(l.get(), utf8.constData(), static_cast<int>(utf8.size()));
        return l;
    }

    static double heightOf(PangoLayout* l)
    {
        int w = 0;
        int h = 0;
        pango_layout_get_size(l, &w, &h);
        return fromPango(h);
    }

    double textHeight(Font font)
    {
        // Letters that reach above and below the line: the height of any one-line text of this font.
        return heightOf(layout(QStringLiteral("ÇĞİÖŞÜ çğıöşü Ag"), font, 0, false).get());
    }

    // In the measuring pass nothing is drawn, but callers still advance m_y by the same heights,
    // so both passes break pages alike.
    void show(PangoLayout* l, double x, double y)
    {
        if (!m_draw)
            return;
        cairo_move_to(m_cr, x, y);
        pango_cairo_show_layout(m_cr, l);
    }

    void fillRect(double x, double y, double w, double h, double grey)
    {
        if (!m_draw)
            return;
        cairo_set_source_rgb(m_cr, grey, grey, grey);
        cairo_rectangle(m_cr, x, y, w, h);
        cairo_fill(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
    }

    void line(double x1, double y, double x2, double width, double grey = 0)
    {
        if (!m_draw)
            return;
        cairo_set_source_rgb(m_cr, grey, grey, grey);
        cairo_set_line_width(m_cr, width);
        cairo_move_to(m_cr, x1, y);
        cairo_line_to(m_cr, x2, y);
        cairo_stroke(m_cr);
        cairo_set_source_rgb(m_cr, 0, 0, 0);
    }

    // ---- pages ----------------------------------------------------------------------------------

    void beginPage()
    {
        // Every page starts with the same header: the printed text in a 170-point box at top
        // right, the distributor beside it kept 180 points short so the two do not meet, the
        // wrapped title, each header line, then a rule; content begins 10 points below it.
        ++m_pageNo;
        double y = kMarginTop;
        const double right = kMarginLeft + m_contentWidth;
        LayoutPtr printed = layout(m_header.printed, kSmallFont, 170, false, PANGO_ALIGN_RIGHT);
        show(printed.get(), right - 170, y + 2);
        LayoutPtr distributor = layout(m_header.distributor, kDistributorFont, m_contentWidth - 180, false);
        show(distributor.get(), kMarginLeft, y);
        y += heightOf(distributor.get()) + 4;
        LayoutPtr title = layout(m_header.title, kTitleFont, m_contentWidth, true);
        show(title.get(), kMarginLeft, y);
        y += heightOf(title.get()) + 2;
        for (const QString& text : m_header.lines) {
            LayoutPtr l = layout(text, kHeaderLineFont, m_contentWidth, true);
            show(l.get(), kMarginLeft, y);
            y += heightOf(l.get()) + 1;
        }
        y += 4;
        line(kMarginLeft, y, right, 1.0);
        m_y = y + 10;
    }

    void endPage()
    {
        const double right = kMarginLeft + m_contentWidth;
        // A thin grey rule 4 points above the footer text; the left text is cut to leave 130
        // points for the page number box. In the measuring pass m_totalPages is 0, so the current
        // page number is printed as the total.
        line(kMarginLeft, m_footerY - 4, right, 0.5, 0.4);
        LayoutPtr title = layout(m_header.distributor + QStringLiteral(" · ") + m_header.title, kSmallFont,
                                 m_contentWidth - 130, false);
        show(title.get(), kMarginLeft, m_footerY);
        LayoutPtr page = layout(
            QStringLiteral("Sayfa %1 / %2").arg(m_pageNo).arg(m_totalPages > 0 ? m_totalPages : m_pageNo),
            kSmallFont, 120, false, PANGO_ALIGN_RIGHT);
        show(page.get(), right - 120, m_footerY);
        cairo_show_page(m_cr);
    }

    bool fits(double height) const { return m_y + height <= m_contentBottom; }

    void newPage()
    {
        endPage();
        beginPage();
    }

    // ---- blocks ---------------------------------------------------------------------------------

    void heading(const QString& text)
    {
        LayoutPtr l = layout(text, kHeadingFont, m_contentWidth, true);
        // E.g. a heading 13 points high with 14-point rows needs 6 + 13 + 4 + 42 = 65 points left;
        // otherwise it opens the next page, where the 6-point gap above it is left out.
        const double h = heightOf(l.get());
        // A heading never ends a page: room for it and a few lines under it.
        if (!fits(6 + h + 4 + 3 * m_cellHeight))
            newPage();
        else
            m_y += 6;
        show(l.get(), kMarginLeft, m_y);
        m_y += h + 4;
    }

    void paragraph(const QString& text)
    {
        LayoutPtr l = layout(text, kTextFont, m_contentWidth, true);
        const double h = heightOf(l.get());
        // A paragraph is never split: when it does not fit, all of it moves to the next page.
        if (!fits(h))
            newPage();
        show(l.get(), kMarginLeft, m_y);
        m_y += h + 4;
    }

    void fields(const QList<std::pair<QString, QString>>& pairs)
    {
        // Labels wrap in 112 points of a 118-point column; values take the rest of the width. Each
        // pair is as high as its taller side and moves to a new page as a whole.
        constexpr double labelWidth = 118;
        for (const auto& [label, value] : pairs) {
            LayoutPtr l = layout(label, kLabelFont, labelWidth - 6, true);
            LayoutPtr v = layout(value, kValueFont, m_contentWidth - labelWidth, true);
            const double h = std::max(heightOf(l.get()), heightOf(v.get()));
            if (!fits(h))
                newPage();
            show(l.get(), kMarginLeft, m_y);
            show(v.get(), kMarginLeft + labelWidth, m_y);
            m_y += h + 2;
        }
        m_y += 4;
    }

    struct Geometry
    {
        std::vector<double> x, width;
    };

    // Column widths split the content width in proportion to the weights, negative weights
    // counting as 0: weights 1, 2, 1 on 523.276 points give 130.8, 261.6 and 130.8. With no
    // positive weight every column is 0 wide.
    Geometry geometryOf(const QList<ReportColumn>& columns)
    {
        double total = 0;
        for (const ReportColumn& c : columns)
            total += std::max(c.weight, 0.0);
        Geometry g;
        double x = kMarginLeft;
        for (const ReportColumn& c : columns) {
            const double w = total > 0 ? m_contentWidth * std::max(c.weight, 0.0) / total : 0;
            g.x.push_back(x);
            g.width.push_back(w);
            x += w;
        }
        return g;
    }

    static double widthOf(PangoLayout* l)
    {
        int w = 0;
        int h = 0;
        pango_layout_get_size(l, &w, &h);
        return fromPango(w);
    }

    // One cell on the current line. A text that does not fit is cut with "…"; with `shrink` (numbers,
    // dates) it is set smaller instead, down to kSmallestNumber.
    void cell(const QString& text, Font font, double x, double width, bool alignRight, bool shrink)
    {
        // Cells are skipped in the measuring pass, which changes no page break since a cell never
        // moves m_y.
        if (!m_draw || text.isEmpty())
            return;
        const double room = std::max(width - 2 * kCellPadX, 1.0);
        if (!shrink) {
            LayoutPtr l = layout(text, font, room, false, alignRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
            show(l.get(), x + kCellPadX, m_y + kCellPadY);
            return;
        }
        LayoutPtr l = layout(text, font, 0, false);
        double w = widthOf(l.get());
        if (w > room) {
            // Scales the size by room over width: an 8-point number 72 points wide in a 60-point
            // column (54 of room) is set at 8 × 54 / 72 = 6 points, and never below 4.5.
            l = layout(text, Font{std::max(font.size * room / w, kSmallestNumber), font.bold}, 0, false);
            w = widthOf(l.get());
        }
        const double top = m_y + (m_cellHeight - heightOf(l.get())) / 2;
        show(l.get(), alignRight ? x + width - kCellPadX - w : x + kCellPadX, top);
    }

    // The column titles wrap within their columns; the row is as high as the highest title.
    std::vector<LayoutPtr> titleLayouts(const QList<ReportColumn>& columns, const Geometry& g)
    {
        std::vector<LayoutPtr> out;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const double room = std::max(g.width[static_cast<size_t>(i)] - 2 * kCellPadX, 1.0);
            // Broken between words only: a word wider than its column makes the title smaller.
            Font font = kCellBoldFont;
            double widest = 0;
            for (const QString& word : columns[i].title.split(u' ', Qt::SkipEmptyParts))
                widest = std::max(widest, widthOf(layout(word, font, 0, false).get()));
            // A widest word of 80 points at 8 points in a 50-point column (44 of room) gives 8 ×
            // 44 / 80 = 4.4, raised to the 4.5 floor.
            if (widest > room)
                font.size = std::max(font.size * room / widest, kSmallestNumber);
            out.push_back(layout(columns[i].title, font, room, true,
                                 columns[i].alignRight ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT));
        }
        return out;
    }

    double headerHeight(const std::vector<LayoutPtr>& titles) const
    {
        double h = m_cellHeight - 2 * kCellPadY;
        for (const LayoutPtr& l : titles)
            h = std::max(h, heightOf(l.get()));
        return h + 2 * kCellPadY;
    }

    void tableHeader(const std::vector<LayoutPtr>& titles, const Geometry& g)
    {
        const double h = headerHeight(titles);
        fillRect(kMarginLeft, m_y, m_contentWidth, h, 0.85);
        for (size_t k = 0; k < titles.size(); ++k) {
            // Titles sit on the bottom of the row, over their column's values.
            show(titles[k].get(), g.x[k] + kCellPadX, m_y + h - kCellPadY - heightOf(titles[k].get()));
        }
        m_y += h;
        line(kMarginLeft, m_y, kMarginLeft + m_contentWidth, 0.6);
    }

    void table(const PdfReport::Block& b)
    {
        const Geometry g = geometryOf(b.columns);
        const std::vector<LayoutPtr> titles = titleLayouts(b.columns, g);
        // The titles never stand alone at the foot of a page.
        if (!fits(headerHeight(titles) + m_cellHeight))
            newPage();
        tableHeader(titles, g);
        // Stripes count plain rows only and restart on each page, so its first row is unshaded;
        // every second plain row gets a faint band.
        int stripe = 0;
        for (const PdfReport::Row& r : b.rows) {
            // A total row is set 2 points lower, under a rule, on a grey band and in bold; the
            // extra 2 points are included in its fit test.
            const double extra = r.total ? 2 : 0;
            if (!fits(m_cellHeight + extra)) {
                newPage();
                // The column titles are repeated on each page a table continues on.
                tableHeader(titles, g);
                stripe = 0;
            }
            if (r.total) {
                m_y += extra;
                line(kMarginLeft, m_y, kMarginLeft + m_contentWidth, 0.8);
                fillRect(kMarginLeft, m_y + 0.4, m_contentWidth, m_cellHeight - 0.4, 0.93);
            } else if (stripe++ % 2 == 1) {
                fillRect(kMarginLeft, m_y, m_contentWidth, m_cellHeight, 0.965);
            }
            // Cells past the column count are ignored, and a row with fewer cells leaves its last
            // columns empty.
            for (qsizetype i = 0; i < b.columns.size() && i < r.cells.size(); ++i) {
                const auto k = static_cast<size_t>(i);
                const ReportColumn& c = b.columns[i];
                // Right-aligned and whole columns shrink their text to fit instead of cutting it.
                cell(r.cells[i], r.total ? kCellBoldFont : kCellFont, g.x[k], g.width[k], c.alignRight,
                     c.alignRight || c.whole);
            }
            m_y += m_cellHeight;
        }
        line(kMarginLeft, m_y, kMarginLeft + m_contentWidth, 0.4, 0.5);
        m_y += 8;
    }

    const ReportHeader& m_header;
    const bool m_draw;
    const int m_totalPages;
    cairo_t* m_cr = nullptr;
    PangoContext* m_context = nullptr;
    const PageSize m_page;
    const double m_contentWidth;
    const double m_contentBottom;
    const double m_footerY;
    double m_cellHeight = 0;
    double m_y = 0;
    int m_pageNo = 0;
};

// Cairo's write callback for the drawing pass: each chunk written is appended to the QByteArray
// passed as closure.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                              static_cast<qsizetype>(length));
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t discard(void*, const unsigned char*, unsigned int)
{
    return CAIRO_STATUS_SUCCESS;
}

// One pass onto a PDF surface writing through `write`; the number of pages.
int renderPass(const ReportHeader& header, const std::vector<PdfReport::Block>& blocks,
               cairo_write_func_t write, void* closure, bool draw, int totalPages)
{
    const PageSize page = pageSizeOf(header);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, closure, page.width, page.height);
    // Metadata only in the drawing pass; the measuring pass keeps none of its output.
    if (draw) {
        const QByteArray title = header.title.toUtf8();
        const QByteArray author = header.distributor.toUtf8();
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.constData());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, author.constData());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "velun-server");
    }
    int pages = 0;
    try {
        // The Renderer lives in this block so its cairo context is destroyed before the surface is
        // finished; on any throw the surface is destroyed and the exception passed on.
        Renderer renderer(header, surface, draw, totalPages);
        pages = renderer.run(blocks);
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    // Finishing flushes the last output through the write callback; errors met while writing show
    // only in the surface status afterwards.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw RenderError(cairo_status_to_string(status));
    return pages;
}

} // namespace

PdfReport::PdfReport(ReportHeader header) : m_header(std::move(header)) {}

void PdfReport::heading(const QString& text)
{
    Block b;
    b.kind = Block::Heading;
    b.text = text;
    m_blocks.push_back(std::move(b));
}

void PdfReport::paragraph(const QString& text)
{
    Block b;
    b.kind = Block::Paragraph;
    b.text = text;
    m_blocks.push_back(std::move(b));
}

void PdfReport::fields(const QList<std::pair<QString, QString>>& pairs)
{
    Block b;
    b.kind = Block::Fields;
    b.pairs = pairs;
    m_blocks.push_back(std::move(b));
}

void PdfReport::table(const QList<ReportColumn>& columns)
{
    Block b;
    b.kind = Block::Table;
    b.columns = columns;
    m_blocks.push_back(std::move(b));
}

void PdfReport::row(const QStringList& cells)
{
    // Rows attach to the last block added, which must be a table: table(), then heading(), then
    // row() throws logic_error.
    if (m_blocks.empty() || m_blocks.back().kind != Block::Table)
        throw std::logic_error("PdfReport::row without a table");
    m_blocks.back().rows.push_back(Row{cells, false});
}

void PdfReport::totalRow(const QStringList& cells)
{
    if (m_blocks.empty() || m_blocks.back().kind != Block::Table)
        throw std::logic_error("PdfReport::totalRow without a table");
    m_blocks.back().rows.push_back(Row{cells, true});
}

void PdfReport::space(double points)
{
    Block b;
    b.kind = Block::Space;
    b.points = points;
    m_blocks.push_back(std::move(b));
}

QByteArray PdfReport::render() const
{
    // First pass: pages counted, output thrown away; the count is then printed in every footer of
    // the second pass.
    const int pages = renderPass(m_header, m_blocks, discard, nullptr, false, 0);
    QByteArray pdf;
    // m_pages is assigned in a const method, so it is a mutable member; it keeps the page count of
    // the latest render.
    m_pages = renderPass(m_header, m_blocks, appendTo, &pdf, true, pages);
    // A different count would leave a wrong total in the footers, so no PDF is returned then.
    if (m_pages != pages)
        throw RenderError("report pages counted differently");
    return pdf;
}

} // namespace velun::appserver::reports
