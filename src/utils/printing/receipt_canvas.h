#pragma once

// The drawing surface of receipts and tickets: a picture one thermal-paper
// roll wide, built from a list of line commands (text lines, dividers, the
// item table) and drawn in one go by render(), which returns it as one bit
// per dot.
//
// Text goes through Qt's text engine, which joins Arabic letters and lays
// right-to-left runs out in visual order. What the commands call "shaped" is
// text laid out in the direction of its first strong letter (so an Arabic
// label reads right to left); the other texts are laid out left to right, so
// dates, numbers and Latin names keep their order.

#include "utils/printing/raster.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

namespace receipt {

// Geometry, in printer dots.
inline constexpr int PRINTER_DPI = 203;
inline constexpr int PAPER_MM = 72;
inline constexpr int PAPER_WIDTH = 575;  // whole part of 72 × 203 / 25.4
inline constexpr int MARGIN = 18;        // left, right, top and bottom
// Text sizes in pixels.
inline constexpr int FS_STORE = 36;   // store name
inline constexpr int FS_LARGE = 30;   // grand total, ticket titles, prep quantities
inline constexpr int FS_NORMAL = 24;  // ordinary lines, item names
inline constexpr int FS_SMALL = 20;   // address, phone, table header, item figures
inline constexpr int LINE_GAP = 8;    // below every text line

// What render() gives back. Drawing never throws.
struct RenderResult {
    // One bit per dot (QImage::Format_Mono, colour 0 white, 1 black); null
    // when nothing could be drawn.
    QImage image;
    // The same dots in the printer's layout, ready for escpos::raster_image().
    raster::MonoImage dots;
    // Why nothing was drawn (empty on success).
    QString error;
    // True when this process cannot draw text at all (it has no GUI
    // application): the caller should print the plain-text receipt instead and
    // need not report a failure.
    bool unavailable = false;

    bool ok() const { return !image.isNull(); }
};

// True when the text holds a letter of the Arabic blocks (U+0600..U+06FF,
// U+0750..U+077F).
bool contains_arabic(const QString& text);

// Cuts whole characters off the end of the logical (typed) text while its
// laid-out width in `font` exceeds `room`, keeping at least `min_chars`
// characters. Cutting the logical text keeps the start of an Arabic name,
// which a cut of the laid-out picture would lose. Needs a GUI application.
QString cut_to_width(const QString& text, const QFont& font, qreal room, int min_chars = 2);

// A picture drawn in black on white with grey edges only (as the canvas
// draws) reduced to printer dots: the dots raster::to_mono gives with its
// default threshold, found eight at a time. Coloured dots are judged by their
// green alone.
raster::MonoImage reduce_to_dots(const QImage& drawn);

class ReceiptCanvas {
public:
    explicit ReceiptCanvas(int width = PAPER_WIDTH);

    // A divider across the inner width: thin (1 dot) or thick (6 dots).
    void div(bool thick = false);
    // Blank paper: 20 dots, or 10 when small.
    void space(bool small = false);
    // A text line, laid out in the direction of its first strong letter,
    // centred or against the right margin. A text wider than the paper wraps
    // onto further lines.
    void center(const QString& text, int size = FS_NORMAL, bool bold = false);
    void right(const QString& text, int size = FS_NORMAL, bool bold = false);
    // A text line laid out left to right against the left margin.
    void left(const QString& text, int size = FS_NORMAL, bool bold = false);
    // A label against the right margin and its value against the left. The
    // value is laid out right to left only when it holds Arabic. When both do
    // not fit on one line, a long value is cut and the label wraps.
    void split(const QString& label, const QString& value, int size = FS_NORMAL, bool bold = false);
    // The item table: headings "#", name, price, quantity and total, and one
    // row per item. A name wider than its column is cut from its end.
    void table_header();
    void table_row(const QString& number, const QString& name, const QString& price,
                   const QString& quantity, const QString& total);

    int width() const { return width_; }

    // Lays every command out, creates the picture once at its final height,
    // draws, and reduces it to one bit per dot.
    RenderResult render() const;

    // The item table's column edges (x of each column's right edge) and the
    // room of the name column, for this canvas width.
    struct Columns {
        int number;
        int name;
        int price;
        int quantity;
        int total;
        int name_room;
    };
    Columns columns() const;

private:
    enum class Kind { div, space, center, right, left, split, table_header, table_row };
    struct Command {
        Kind kind;
        QString a, b, c, d, e;  // texts, in argument order
        int size = FS_NORMAL;
        bool flag = false;  // bold, or thick / small
    };

    int width_;
    std::vector<Command> commands_;
};

}  // namespace receipt
