/*
 * Lays out a summary as a landscape PDF and returns its bytes. build_pdf writes the title, an
 * overview table, the metrics and the free-text sections, then starts a new page for the two
 * snapshot tables. Small helpers build cells, rows and tables as plain values, and only build_pdf
 * touches the writer, so the order of its calls is the order on the page. It needs the report and
 * a zone name but no database session, which lets it run on another thread.
 */
#include "app/services/end_of_shift/end_of_shift_pdf.hpp"

#include <utility>
#include <vector>

#include "app/documents/pdf_writer.hpp"
#include "app/services/end_of_shift/display.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"

namespace teskar::api::end_of_shift {
namespace {

using pdf::inches;

constexpr double kMargin = inches(0.45);
constexpr const char* kHeaderBackground = "#17324d";

// `text` points to a member of EndOfShift, so the table below can name a field before there is a
// report. The sections print in array order.
struct Section {
    std::string_view title;
    std::string EndOfShift::*text;
};

constexpr std::array<Section, 5> kSections{{
    {"Shift narrative", &EndOfShift::narrative},
    {"Outstanding orders and handoff", &EndOfShift::handoff_notes},
    {"Staffing, equipment, or communications issues", &EndOfShift::staffing_issues},
    {"Items requiring follow-up", &EndOfShift::follow_up_items},
    {"Supervisor / manager review", &EndOfShift::review_notes},
}};

// A snapshot column: its header, width in inches, the row key, and whether it is a time.
struct SnapshotColumn {
    std::string_view header;
    double width;
    std::string_view key;
    bool time = false;
};

// The widths add up to 8.45 inches. A new column has to fit the landscape page inside the
// 0.45-inch margins, and the array size must grow with it; a size above the number of entries
// would leave a column with no header or key.
constexpr std::array<SnapshotColumn, 9> kDispatchColumns{{
    {"ID", 0.95, "dispatch_id"},
    {"Created", 1.15, "created_at", true},
    {"Priority", 0.65, "priority"},
    {"Site", 0.9, "site"},
    {"Location", 0.95, "location_area"},
    {"Title", 1.55, "title"},
    {"Assigned", 0.8, "assigned_to"},
    {"Status", 0.75, "status"},
    {"Escalation", 0.75, "escalation_level"},
}};

// These widths add up to 9.25 inches, so there is less room for another column here than in the
// dispatch table.
constexpr std::array<SnapshotColumn, 10> kRosterColumns{{
    {"Shift ID", 0.9, "shift_id"},
    {"Start", 1.05, "start_at", true},
    {"End", 1.05, "end_at", true},
    {"Officer", 0.8, "username"},
    {"Site", 0.8, "site"},
    {"Post", 1.0, "post_name"},
    {"Role", 0.9, "shift_role"},
    {"Status", 0.75, "status"},
    {"Check in", 1.0, "check_in_at", true},
    {"Check out", 1.0, "check_out_at", true},
}};

// Six metrics with their headers; the other eight are not printed.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kCountMetrics{{
    {"Orders", "order_count"},
    {"Completed", "completed"},
    {"Active carryover", "active_carryover"},
    {"Urgent / emergency", "urgent_emergency"},
    {"Escalations", "escalation_events"},
}};

// Table text at `size` points, leading 1.2 times the size.
pdf::ParagraphStyle cell_style(double size, bool bold = false,
                               pdf::Align align = pdf::Align::Left) {
    return {.bold = bold, .font_size = size, .leading = size * 1.2, .align = align};
}

// A cell carries only its text; the style is set on the column or, for headers, on the row.
pdf::TableCell cell(std::string text) { return {.runs = {{std::move(text)}}}; }

pdf::Paragraph paragraph(std::string text, const pdf::ParagraphStyle& style) {
    return {.runs = {{std::move(text)}}, .style = style};
}

pdf::Padding padding(double points) { return {points, points, points, points}; }

// A dark header row of white text.
pdf::TableRow header_row(std::vector<pdf::TableCell> cells, pdf::ParagraphStyle style) {
    // `style` is the function's own copy, so the caller can go on using the same style in dark
    // text for its columns.
    style.color = pdf::kWhite;
    return {
        .cells = std::move(cells), .style = style, .background = pdf::hex_color(kHeaderBackground)};
}

// Answers a JSON null when `row` is no object or lacks the key, which the text helpers turn into a
// dash or their `missing` word. A found value is a reference into `row` and lives only as long as
// it does.
const Json& field(const Json& row, std::string_view key) {
    // Static, because a reference to it is returned.
    static const Json kNothing;
    if (!row.is_object()) return kNothing;
    const auto found = row.find(std::string(key));
    return found == row.end() ? kNothing : *found;
}

std::string or_word(const std::string& text, std::string_view word) {
    return text.empty() ? std::string(word) : text;
}

// Four columns hold two label and value pairs a row, 6.6 inches in all. The styles sit on the
// columns, so each label is bold without any mark on its cell.
pdf::Table overview_table(const EndOfShift& r, const DisplayZone& zone) {
    const pdf::ParagraphStyle value = cell_style(8.5);
    const pdf::ParagraphStyle label = cell_style(8.5, true);
    pdf::Table table{.columns = {{inches(1.1), label},
                                 {inches(2.2), value},
                                 {inches(1.1), label},
                                 {inches(2.2), value}},
                     .padding = padding(5),
                     .grid_width = 0.35,
                     .grid_color = pdf::hex_color("#aab4bf")};
    const auto row = [&](std::string label1, std::string value1, std::string label2,
                         std::string value2) {
        table.rows.push_back({.cells = {cell(std::move(label1)), cell(std::move(value1)),
                                        cell(std::move(label2)), cell(std::move(value2))}});
    };
    row("Shift start", time_for_people(r.shift_start, zone), "Shift end",
        time_for_people(r.shift_end, zone));
    row("Dispatcher", r.dispatcher, "Submitted by", r.submitted_by);
    row("Site", or_word(r.site_filter, kAllSites), "Status", r.status);
    row("Reviewed by", or_word(r.reviewed_by, "Pending"), "Email", r.email_status);
    // Shades the row with the shift times. It has to follow the calls above, as front() needs a
    // row to exist.
    table.rows.front().background = pdf::hex_color("#e9eef3");
    return table;
}

pdf::Table metrics_table(const Json& metrics) {
    const pdf::ParagraphStyle style = cell_style(8, false, pdf::Align::Center);
    pdf::Table table{.header_rows = 1,
                     .padding = padding(5),
                     .grid_width = 0.35,
                     .grid_color = pdf::hex_color("#aab4bf")};
    std::vector<pdf::TableCell> headers;
    pdf::TableRow values;
    // Header and value are added together, which keeps both rows in the same order. A count that
    // is missing or null prints as "0".
    for (const auto& [header, key] : kCountMetrics) {
        headers.push_back(cell(std::string(header)));
        values.cells.push_back(cell(metric_text(field(metrics, key), "0")));
    }
    headers.push_back(cell("Avg. acknowledge"));
    // A missing average prints as a dash instead of "0", which would read as orders acknowledged
    // at once.
    values.cells.push_back(cell(
        metric_text(field(metrics, "average_acknowledgement_minutes"), std::string(kEmptyText))));
    // One column for each header, here 6 times 1.35, or 8.1 inches. This must come before
    // `headers` is moved into its row, since a moved-from vector no longer gives the count.
    for (std::size_t i = 0; i < headers.size(); ++i) table.columns.push_back({inches(1.35), style});
    table.rows.push_back(header_row(std::move(headers), style));
    table.rows.push_back(std::move(values));
    return table;
}

// One row per snapshot record, or `empty_text` and empty cells when there is none.
template <std::size_t N>
pdf::Table snapshot_table(const std::array<SnapshotColumn, N>& columns, const Json& rows,
                          double text_size, std::string_view empty_text, const DisplayZone& zone) {
    const pdf::ParagraphStyle style = cell_style(text_size);
    pdf::Table table{.header_rows = 1,
                     .padding = padding(3),
                     .grid_width = 0.25,
                     .grid_color = pdf::hex_color("#bcc4cc")};
    std::vector<pdf::TableCell> headers;
    for (const SnapshotColumn& column : columns) {
        // Columns and headers come from the same loop, so the table has exactly N of both.
        table.columns.push_back({inches(column.width), style});
        headers.push_back(cell(std::string(column.header)));
    }
    table.rows.push_back(header_row(std::move(headers), style));
    // Anything but an array is treated like an empty snapshot. A record that is no object still
    // gets a row, with a dash in each cell.
    if (rows.is_array())
        for (const Json& record : rows) {
            pdf::TableRow row;
            for (const SnapshotColumn& column : columns) {
                const Json& value = field(record, column.key);
                // Only columns marked `time` are tried as date-times; a title that happens to look
                // like a date prints as it was written.
                row.cells.push_back(
                    cell(column.time ? snapshot_value_text(value, zone) : text_or_dash(value)));
            }
            table.rows.push_back(std::move(row));
        }
    // The header is already in, so a size of 1 means no record was added. The filler row gets N
    // cells to match the columns, with the text in the first.
    if (table.rows.size() == 1) {
        pdf::TableRow row{.cells = std::vector<pdf::TableCell>(N)};
        row.cells.front() = cell(std::string(empty_text));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace

// `zone_name` applies to the shift times and to the snapshot columns marked as times; other values
// print as stored.
std::string build_pdf(const EndOfShift& report, std::string_view zone_name) {
    const DisplayZone zone = display_zone(zone_name);
    const pdf::StandardStyles& styles = pdf::standard_styles();
    pdf::PdfWriter writer({.orientation = pdf::Orientation::Landscape,
                           .margins = padding(kMargin),
                           .title = "End of Shift " + report.shift_report_id});

    writer.paragraph(paragraph("TESKAR End-of-Shift Summary", styles.title));
    writer.paragraph(paragraph(report.shift_report_id, styles.heading2));
    writer.space(8);
    writer.table(overview_table(report, zone));
    writer.space(12);
    writer.table(metrics_table(report.metrics));
    writer.space(12);
    for (const Section& section : kSections) {
        writer.paragraph(paragraph(std::string(section.title), styles.heading3));
        // Empty sections keep their heading and show a dash, so each summary has the same five
        // headings.
        writer.paragraph(paragraph(or_word(report.*section.text, kEmptyText), styles.body));
        writer.space(7);
    }

    // The snapshots can run to many rows, so they start on a page of their own, apart from the
    // summary.
    writer.page_break();
    writer.paragraph(paragraph("Dispatch activity snapshot", styles.heading2));
    writer.table(
        snapshot_table(kDispatchColumns, report.order_snapshot, 6.5, "No dispatch activity", zone));
    writer.space(12);
    writer.paragraph(paragraph("Staffing roster snapshot", styles.heading2));
    // Slightly smaller text than the dispatch table's 6.5 points, as this one has ten columns
    // instead of nine.
    writer.table(
        snapshot_table(kRosterColumns, report.roster_snapshot, 6.3, "No roster assignments", zone));
    // Comes last: it closes the document and yields the finished bytes.
    return writer.finish();
}

}  // namespace teskar::api::end_of_shift
