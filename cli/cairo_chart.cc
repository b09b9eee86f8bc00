/*
 * Paints a chart's display list on cairo, item by item in list order, so later items cover earlier
 * ones. PaintChart sends each variant to its own helper: filled rectangles, stroked lines and
 * pango text. Every helper sets its own source colour, so no item takes the colour of the one
 * before it. The whole pass sits between cairo_save and cairo_restore, so the line cap, dash and
 * colour it sets never reach the caller's context.
 */
#include "cli/cairo_chart.h"

#include <pango/pangocairo.h>

#include <variant>

namespace dalvex {

namespace {

// A fontconfig family list, tried in this order for each glyph.
constexpr char kFontFamilies[] = "WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif";

void SetColour(cairo_t* cr, ChartColour colour) {
  // Channels run 0 to 255 and cairo wants 0 to 1; for example 128 becomes about 0.502.
  cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void FillRect(cairo_t* cr, const ChartRect& rect, ChartColour colour) {
  // Rectangles of zero or negative size are skipped, not drawn.
  if (rect.width <= 0 || rect.height <= 0) return;
  SetColour(cr, colour);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(cr);
}

void StrokeLine(cairo_t* cr, const ChartLine& line, ChartColour colour, double width) {
  SetColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, line.from.x, line.from.y);
  cairo_line_to(cr, line.to.x, line.to.y);
  cairo_stroke(cr);
}

void DrawText(cairo_t* cr, const PlacedText& placed) {
  const ChartText& text = placed.text;
  // Empty text draws nothing and creates no layout.
  if (text.utf8.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  if (layout == nullptr) return;
  PangoFontDescription* font = pango_font_description_from_string(kFontFamilies);
  // Absolute size: in user units, whatever the resolution.
  pango_font_description_set_absolute_size(font, text.size * PANGO_SCALE);
  if (placed.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // pango wants valid UTF-8; it replaces what is not.
  pango_layout_set_text(layout, text.utf8.data(), static_cast<int>(text.utf8.size()));
  // One paragraph: a newline stays on the same line, so the vertical centring below holds for the
  // whole text.
  pango_layout_set_single_paragraph_mode(layout, TRUE);

  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(layout, &ink, &logical);
  // Extents are in pango units, PANGO_SCALE per user unit. Only text wider than a positive
  // maxWidth is cut to that width with an ellipsis at its end, and it is measured again so the
  // alignment below uses the shortened width.
  if (text.maxWidth > 0 && logical.width > text.maxWidth * PANGO_SCALE) {
    pango_layout_set_width(layout, static_cast<int>(text.maxWidth * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_get_extents(layout, &ink, &logical);
  }
  const double width = static_cast<double>(logical.width) / PANGO_SCALE;
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  double x = text.anchor.x;
  // For example, a text 40 wide centred on x 100 starts at 80.
  if (text.align == ChartTextAlign::kCenter) x -= width / 2;
  if (text.align == ChartTextAlign::kEnd) x -= width;
  // Taking off the logical box's own offset puts that box, not the layout's origin, on the anchor;
  // y centres the box on anchor.y.
  x -= static_cast<double>(logical.x) / PANGO_SCALE;
  const double y = text.anchor.y - height / 2 - static_cast<double>(logical.y) / PANGO_SCALE;

  SetColour(cr, placed.colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

void PaintChart(cairo_t* cr, const ChartDisplay& display) {
  cairo_save(cr);
  // Butt caps end each line exactly at its end points.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const DisplayItem& item : display.items) {
    if (const auto* rect = std::get_if<FilledRect>(&item)) {
      FillRect(cr, rect->rect, rect->colour);
    } else if (const auto* line = std::get_if<StrokedLine>(&item)) {
      if (line->dashed) {
        const double dashes[] = {kDashLength, kDashGap};
        // The dash is set only for a dashed line and cleared right after, so later solid lines
        // stay solid.
        cairo_set_dash(cr, dashes, 2, 0);
      }
      StrokeLine(cr, line->line, line->colour, line->width);
      if (line->dashed) cairo_set_dash(cr, nullptr, 0, 0);
    } else if (const auto* text = std::get_if<PlacedText>(&item)) {
      DrawText(cr, *text);
    }
  }
  cairo_restore(cr);
}

}  // namespace dalvex
