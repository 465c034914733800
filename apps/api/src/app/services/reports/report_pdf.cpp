/*
 * Draws the PDF of one report from content that was already read, touching only the evidence files
 * on disk. build_report_pdf makes the styles once and passes blocks to a single writer in reading
 * order: header, summary, narratives, evidence, follow-ups and, on a new page, the audit trail.
 * The small helpers wrap text as cells or paragraphs, and the two history tables share one
 * builder. The writer lays blocks out in call order, so moving a call moves its section.
 */
#include "app/documents/pdf_writer.hpp"
#include "app/services/reports/evidence_preview.hpp"
#include "app/services/reports/report_exports.hpp"

namespace teskar::api::reports {
namespace {

using pdf::inches;

struct Styles {
    pdf::ParagraphStyle header;
    pdf::ParagraphStyle heading;
    pdf::ParagraphStyle section;
    pdf::ParagraphStyle body_safe;
};

Styles report_styles() {
    const pdf::StandardStyles& standard = pdf::standard_styles();
    // Filled in member order: header from the title style, heading from heading1, section from
    // heading2, body_safe from the body. These are copies, so the changes below do not reach the
    // shared standard styles.
    Styles styles{standard.title, standard.heading1, standard.heading2, standard.body};
    styles.header.align = pdf::Align::Center;
    styles.header.color = pdf::hex_color("#12324b");
    styles.header.space_after = 12;
    styles.section.color = pdf::hex_color("#0b7a4b");
    styles.section.space_before = 12;
    styles.section.space_after = 7;
    styles.body_safe.leading = 14;
    styles.body_safe.space_after = 5;
    return styles;
}

// Table text at `size` points, leading 1.2 times the size.
pdf::ParagraphStyle cell_style(double size, bool bold = false) {
    // Leading follows the size, so 7.5 point text gets 9 points and 8.5 point text 10.2.
    return {.bold = bold, .font_size = size, .leading = size * 1.2};
}

// Sets no style of its own, which leaves the look to the row or column; paragraph_cell is for text
// that needs its own.
pdf::TableCell plain(std::string text) { return {.runs = {{std::move(text)}}}; }

pdf::TableCell paragraph_cell(std::string text, const pdf::ParagraphStyle& style) {
    return {.runs = {{std::move(text)}}, .style = style};
}

pdf::Paragraph paragraph(std::string text, const pdf::ParagraphStyle& style) {
    return {.runs = {{std::move(text)}}, .style = style};
}

pdf::Table summary_table(const ReportContent& content) {
    const Report& r = content.report;
    const pdf::Color label_background = pdf::hex_color("#eef4f7");
    pdf::Table table;
    // Two label and value pairs side by side, the labels bold on a tinted ground. The widths add
    // up to 6.2 inches, so widening one column means narrowing another to keep the table's size.
    table.columns = {
        {inches(0.9), cell_style(8.5, true), label_background},
        {inches(2.1), cell_style(8.5), std::nullopt},
        {inches(0.9), cell_style(8.5, true), label_background},
        {inches(2.3), cell_style(8.5), std::nullopt},
    };
    table.padding = {6, 6, 6, 6};
    table.grid_width = 0.4;
    table.grid_color = pdf::hex_color("#c8d3dc");
    // Adds one table row from two pairs. The cells must follow the column order above, or a value
    // would land in a label column.
    const auto row = [&](std::string_view label1, std::string value1, std::string_view label2,
                         std::string value2) {
        table.rows.push_back({.cells = {plain(std::string(label1)), plain(std::move(value1)),
                                        plain(std::string(label2)), plain(std::move(value2))}});
    };
    row("Status", r.status, "Risk", risk_text(r.risk));
    row("Site", r.site, "Location", text_or(r.location_area));
    row("Observed", shown_time(r.occurred_at, content.zone), "Submitted",
        shown_time(r.submitted_at, content.zone));
    row("Category", text_or(r.category), "Type", type_text(r));
    row("Submitted by", text_or(r.submitted_by), "Assigned to",
        text_or(r.assigned_to, kUnassigned));
    row("Due date", shown_due_date(r.due_date), "External ref.", text_or(r.external_reference));
    return table;
}

// The follow-up and audit tables: a dark header row repeated on every page.
pdf::Table history_table(const std::vector<std::pair<std::string_view, double>>& columns,
                         double text_size, double padding) {
    pdf::Table table;
    pdf::TableRow header{.style = cell_style(text_size, true),
                         .background = pdf::hex_color("#12324b")};
    // The style is an optional, and writing through it is valid only because the initializer above
    // has set it.
    header.style->color = pdf::kWhite;
    // Title and width come from the same entry, so the header cells and the columns cannot differ
    // in number. Callers append body rows with one cell for each entry, after the header row.
    for (const auto& [title, width] : columns) {
        table.columns.push_back({inches(width), cell_style(text_size), std::nullopt});
        header.cells.push_back(plain(std::string(title)));
    }
    table.rows.push_back(std::move(header));
    table.header_rows = 1;
    table.padding = {padding, padding, padding, padding};
    table.grid_width = 0.35;
    table.grid_color = pdf::hex_color("#c8d3dc");
    return table;
}

void add_evidence(pdf::PdfWriter& writer, const ReportContent& content,
                  const std::filesystem::path& storage_root, const Styles& styles) {
    writer.paragraph(paragraph("Evidence", styles.section));
    // One box serves both calls: the preview is prepared for it and then drawn within it, so the
    // two sizes cannot drift apart.
    const documents::PrintBox box{inches(6.8), inches(4.6)};
    for_each_preview(
        content.evidence, storage_root, box,
        [&](const ReportPhoto& photo, EvidencePreview& preview) {
            writer.paragraph(paragraph(evidence_line(photo, content.zone), styles.body_safe));
            // The order of the tests matters: the picture pointer is read only for Picture, and
            // the gap is added only when the writer reports success. A picture it does not draw
            // thus leaves no stray space.
            if (preview.shown == EvidenceShown::Picture &&
                writer.picture(*preview.picture, box.width, box.height))
                writer.space(8);
            // For an unverified preview nothing follows the evidence line here, whereas the Word
            // document adds a sentence.
            if (preview.shown == EvidenceShown::Unavailable)
                writer.paragraph(paragraph(std::string(kEvidenceUnavailable), styles.body_safe));
        });
}

}  // namespace

std::string build_report_pdf(const ReportContent& content,
                             const std::filesystem::path& storage_root) {
    const Report& report = content.report;
    const Styles styles = report_styles();
    const double margin = inches(0.55);
    // The same margin on all four sides; the report id becomes the document's title property.
    pdf::PdfWriter writer({.margins = {margin, margin, margin, margin}, .title = report.report_id});

    writer.paragraph(paragraph(std::string(kDocumentHeader), styles.header));
    writer.paragraph(paragraph("Operational Report " + report.report_id, styles.heading));
    writer.table(summary_table(content));
    for (const Narrative& narrative : kNarratives) {
        writer.paragraph(paragraph(std::string(narrative.title), styles.section));
        // A blank narrative keeps its section title and shows "Not recorded", while the lists
        // below vanish entirely when empty.
        writer.paragraph(paragraph(text_or(report.*narrative.text), styles.body_safe));
    }
    if (!content.evidence.empty()) add_evidence(writer, content, storage_root, styles);

    if (!content.follow_ups.empty()) {
        writer.paragraph(paragraph("Follow-Up History", styles.section));
        // The widths add up to 6.75 inches, with the largest share for the entry, which holds free
        // text. Text is 7.5 points and padding 5.
        pdf::Table table = history_table(
            {{"Date", 1.05}, {"By", 0.85}, {"Workflow", 1.85}, {"Entry", 3.0}}, 7.5, 5);
        // Four cells in the order of the titles above. The entry takes the body style rather than
        // the small table text, as it may run over several lines.
        for (const ReportFollowUp& f : content.follow_ups)
            table.rows.push_back({.cells = {plain(shown_time(f.created_at, content.zone)),
                                            plain(f.created_by), plain(pdf_workflow_text(f)),
                                            paragraph_cell(entry_text(f), styles.body_safe)}});
        writer.table(table);
    }

    if (!content.audit.empty()) {
        // Inside the condition, so that a report without audit events does not end in a blank
        // page.
        writer.page_break();
        writer.paragraph(paragraph("Permanent Audit Trail", styles.section));
        // Five columns adding up to 6.8 inches, with slightly smaller text and padding than the
        // follow-ups to make room for the extra one.
        pdf::Table table = history_table({{"Date", 1.1},
                                          {"Actor", 0.8},
                                          {"Action", 1.1},
                                          {"Field", 0.9},
                                          {"Change / Note", 2.9}},
                                         7.2, 4);
        // Rows keep the order of the content, oldest first. Only the last cell has the body style,
        // since notes can be long.
        for (const AuditEvent& e : content.audit)
            table.rows.push_back({.cells = {plain(shown_time(e.occurred_at, content.zone)),
                                            plain(e.actor), plain(e.action), plain(e.field),
                                            paragraph_cell(change_text(e), styles.body_safe)}});
        writer.table(table);
    }
    return writer.finish();
}

}  // namespace teskar::api::reports
