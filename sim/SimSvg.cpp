// SVG drawing of a design, in mil user units.
#include "SimSvg.h"

#include <algorithm>
#include <cstdint>

namespace vsim {

namespace {

// Draws a design as one SVG text: background, heading, workspace, items layered by kind, and a
// legend. Painter derives a unit and a margin from the workspace size, and nearly all marks scale
// with them. Draw and its helpers append to one shared string, so a Painter is good for a single
// drawing. Positions are turned from the design's upward y to the downward y of SVG. Item names
// and the title go through Escape, since a raw quote or angle bracket would break the markup.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Every length is computed in DBU and written in mils (exact to 1/10000 mil),
// which keeps the numbers and font sizes in a range SVG renderers handle.
std::string N(int64_t dbu) { return FormatMils(dbu); }

class Painter {
public:
    explicit Painter(const Design& design) : m_ws(design.workspace) {
        m_w = int64_t{m_ws.x1} - m_ws.x0;
        m_h = int64_t{m_ws.y1} - m_ws.y0;
        // The unit is 1/40 of the shorter side, and at least 1 so that marks keep a size in a tiny
        // workspace. For 8000 by 4000 DBU it is 100.
        m_u = std::max<int64_t>(std::min(m_w, m_h) / 40, 1);
        // The margin is 1/12 of the longer side but at least four units. 8000 by 4000 DBU gives
        // 666; 4000 by 4000 gives 400, because 4000 / 12 is only 333.
        m_margin = std::max<int64_t>(std::max(m_w, m_h) / 12, 4 * m_u);
    }

    // Picture coordinates: origin at the workspace's top-left corner, y down.
    int64_t X(int32_t x) const { return int64_t{x} - m_ws.x0; }
    // The top edge y1 maps to 0 and the bottom edge y0 to m_h. In a workspace from y 0 to 4000,
    // y=1000 becomes 3000.
    int64_t Y(int32_t y) const { return int64_t{m_ws.y1} - y; }

    std::string Draw(const Design& design, const std::string& title) {
        const int64_t vw = m_w + 2 * m_margin, vh = m_h + 2 * m_margin;
        const int64_t longest = std::max(vw, vh);
        // Scales the longer side to 1000 pixels. 8000 by 4000 DBU with margin 666 makes a view of
        // 9332 by 5332, drawn at 1000 by 571 pixels. The lower bound of 1 keeps a very narrow
        // design from getting a zero size.
        const int64_t pxW = std::max<int64_t>(vw * 1000 / longest, 1), pxH = std::max<int64_t>(vh * 1000 / longest, 1);
        const int64_t big = m_margin * 3 / 8, small = m_margin / 4;

        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(pxW) + "\" height=\"" +
               std::to_string(pxH) +
               "\" viewBox=\"" + N(-m_margin) + " " + N(-m_margin) + " " + N(vw) + " " + N(vh) +
               "\" font-family=\"sans-serif\">\n";
        out += "<title>" + Escape(title) + "</title>\n";
        out += "<rect x=\"" + N(-m_margin) + "\" y=\"" + N(-m_margin) + "\" width=\"" + N(vw) + "\" height=\"" +
               N(vh) + "\" fill=\"#1e1e1e\"/>\n";
        out += "<text x=\"0\" y=\"" + N(-m_margin / 3) + "\" font-size=\"" + N(big) + "\" fill=\"#e8e8e8\">" +
               Escape(title) + " (" + FormatMils(m_w) + " x " + FormatMils(m_h) + " mil)</text>\n";
        // The added 1 keeps the stroke above zero when the integer division gives 0, here for a
        // unit below 4. Other thin strokes below do the same.
        out += "<rect id=\"workspace\" x=\"0\" y=\"0\" width=\"" + N(m_w) + "\" height=\"" + N(m_h) +
               "\" fill=\"#0d4a26\" stroke=\"#d8c860\" stroke-width=\"" + N(m_u / 4 + 1) + "\"/>\n";

        // Layers from the bottom: components, lines, vias, texts.
        for (ItemKind kind : {ItemKind::Component, ItemKind::Line, ItemKind::Via, ItemKind::Text}) {
            // SVG paints later elements over earlier ones, so each kind gets a pass of its own;
            // within a kind the order of the items decides.
            for (const Item& item : design.items) {
                if (item.kind == kind) DrawItem(item);
            }
        }

        out += "<text x=\"0\" y=\"" + N(m_h + m_margin * 2 / 3) + "\" font-size=\"" + N(small) +
               "\" fill=\"#e8e8e8\">yellow halo: selected; red F: fixed; y up; origin (" + FormatMils(m_ws.x0) +
               ", " + FormatMils(m_ws.y0) + ") mil at the bottom left</text>\n";
        out += "</svg>\n";
        return out;
    }

private:
    // Only text is escaped. Anchor and fill go in as they are, so callers must pass plain
    // attribute values.
    void Label(int64_t x, int64_t y, int64_t size, const std::string& anchor, const std::string& fill,
               const std::string& text) {
        out += "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\" font-size=\"" + N(size) + "\" text-anchor=\"" + anchor +
               "\" fill=\"" + fill + "\">" + Escape(text) + "</text>";
    }

    void FixedMark(int64_t x, int64_t y) {
        out += "<text class=\"fixed-mark\" x=\"" + N(x) + "\" y=\"" + N(y) + "\" font-size=\"" + N(m_u * 3 / 2) +
               "\" font-weight=\"bold\" fill=\"#ff4040\">F</text>";
    }

    void DrawItem(const Item& item) {
        const int64_t u = m_u;
        const char* kind = KindKeyword(item.kind);
        std::string cls = std::string("item ") + kind + (item.selected ? " selected" : "") + (item.fixed ? " fixed" : "");
        out += "<g id=\"item-" + Escape(item.name) + "\" class=\"" + cls + "\">";
        // Browsers show a title element as a tooltip. Its coordinates are the design's own, with y
        // up, not picture positions.
        std::string tip = item.name + " " + kind;
        for (int p = 0; p < PointCount(item.kind); ++p) {
            tip += " (" + FormatMils(int64_t{item.points[p].x}) + ", " + FormatMils(int64_t{item.points[p].y}) + ") mil";
        }
        if (item.fixed) tip += " fixed";
        if (item.selected) tip += " selected";
        out += "<title>" + Escape(tip) + "</title>";

        const int64_t x = X(item.points[0].x), y = Y(item.points[0].y);
        const std::string halo = "fill=\"none\" stroke=\"#ffd400\" stroke-width=\"" + N(u / 3 + 1) + "\"";
        switch (item.kind) {
        case ItemKind::Component: {
            // A nominal box centred on point 0, the same size for every component. With a unit of
            // 100 it is 400 by 300 and its halo 500 by 400, so the halo stands out by 50 on each
            // side. Halos are written before the body to lie beneath it.
            const int64_t w = 4 * u, h = 3 * u;
            if (item.selected) {
                out += "<rect class=\"halo\" x=\"" + N(x - w / 2 - u / 2) + "\" y=\"" + N(y - h / 2 - u / 2) +
                       "\" width=\"" + N(w + u) + "\" height=\"" + N(h + u) + "\" " + halo + "/>";
            }
            out += "<rect x=\"" + N(x - w / 2) + "\" y=\"" + N(y - h / 2) + "\" width=\"" + N(w) + "\" height=\"" +
                   N(h) + "\" fill=\"#2a2a2a\" stroke=\"#c8c8c8\" stroke-width=\"" + N(u / 8 + 1) + "\"/>";
            Label(x, y + u / 2, u * 6 / 5, "middle", "#f0f0f0", item.name);
            if (item.fixed) FixedMark(x + w / 2 + u / 4, y - h / 2 + u);
            break;
        }
        case ItemKind::Line: {
            const int64_t x2 = X(item.points[1].x), y2 = Y(item.points[1].y);
            // Halo and line share the same ends and differ in width: with a unit of 100, 120 under
            // 50 leaves 35 of yellow on each side.
            const std::string ends = "x1=\"" + N(x) + "\" y1=\"" + N(y) + "\" x2=\"" + N(x2) + "\" y2=\"" + N(y2) + "\"";
            if (item.selected) {
                out += "<line class=\"halo\" " + ends + " stroke=\"#ffd400\" stroke-width=\"" + N(u * 6 / 5) +
                       "\" stroke-linecap=\"round\"/>";
            }
            out += "<line " + ends + " stroke=\"#d08a3c\" stroke-width=\"" + N(u / 2) + "\" stroke-linecap=\"round\"/>";
            // The name sits above the midpoint and the fixed mark below it, so the two do not
            // overlap.
            Label((x + x2) / 2, (y + y2) / 2 - u * 3 / 2, u * 9 / 10, "middle", "#f0d0a0", item.name);
            if (item.fixed) FixedMark((x + x2) / 2 + u / 2, (y + y2) / 2 + u * 3 / 2);
            break;
        }
        case ItemKind::Via: {
            if (item.selected) {
                // With a unit of 100 the halo's radius is 160 and its stroke 34, so it begins at
                // 143, clear of the disc of radius 100.
                out += "<circle class=\"halo\" cx=\"" + N(x) + "\" cy=\"" + N(y) + "\" r=\"" + N(u * 8 / 5) + "\" " +
                       halo + "/>";
            }
            out += "<circle cx=\"" + N(x) + "\" cy=\"" + N(y) + "\" r=\"" + N(u) + "\" fill=\"#b8b8b8\"/>";
            out += "<circle cx=\"" + N(x) + "\" cy=\"" + N(y) + "\" r=\"" + N(u / 2) + "\" fill=\"#101010\"/>";
            Label(x + u * 2, y + u / 2, u * 9 / 10, "start", "#d8d8d8", item.name);
            if (item.fixed) FixedMark(x + u, y - u);
            break;
        }
        case ItemKind::Text: {
            const int64_t size = u * 8 / 5;
            // SVG text has no known width here, so it is estimated at 0.6 of the font size per
            // byte of the name. With a unit of 100 the size is 160, and five letters give 480.
            // Halo and fixed mark depend on it.
            const int64_t width = size * 6 / 10 * static_cast<int64_t>(item.name.size());
            if (item.selected) {
                out += "<rect class=\"halo\" x=\"" + N(x - u / 4) + "\" y=\"" + N(y - size) + "\" width=\"" +
                       N(width + u / 2) + "\" height=\"" + N(size + u / 2) + "\" " + halo + "/>";
            }
            // A small cross marks the anchor point. 2 * (u / 3) is exactly twice the arm, which
            // keeps it centred: for u=5 the arm is 1 and the length 2, where 2 * u / 3 would give
            // 3.
            out += "<path d=\"M" + N(x - u / 3) + " " + N(y) + "h" + N(2 * (u / 3)) + "M" + N(x) + " " + N(y - u / 3) +
                   "v" + N(2 * (u / 3)) + "\" stroke=\"#f0f0f0\" stroke-width=\"" + N(u / 10 + 1) + "\"/>";
            Label(x, y, size, "start", "#f0f0f0", item.name);
            if (item.fixed) FixedMark(x + width + u / 2, y);
            break;
        }
        }
        out += "</g>\n";
    }

    Rect m_ws;
    int64_t m_w = 0, m_h = 0, m_u = 1, m_margin = 1;
    std::string out;
};

}  // namespace

std::string DrawDesignSvg(const Design& design, const std::string& title) {
    Painter painter(design);
    return painter.Draw(design, title);
}

}  // namespace vsim
