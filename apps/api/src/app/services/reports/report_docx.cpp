/*
 * Builds the Word document of one report from content that was already read, touching only the
 * evidence files on disk. build_report_docx writes from top to bottom: title, summary table, the
 * narratives, evidence, follow-ups and audit trail. Wording and fallbacks come from the shared
 * helpers of the report content, so a rule changed there also reaches the PDF.
 */
#include "app/documents/docx_writer.hpp"
#include "app/documents/pdf_layout.hpp"
#include "app/services/reports/evidence_preview.hpp"
#include "app/services/reports/report_exports.hpp"

namespace teskar::api::reports {
namespace {

// Used both to prepare the preview and to place it, so the picture is made for the size at which
// it is shown.
constexpr double kPictureWidthInches = 6.2;

using Rows = std::vector<std::vector<std::string>>;

// Label and value pairs with no header row. A status "Open" with risk 2.5 gives the cell "Open /
// 2.5".
Rows summary_rows(const ReportContent& content) {
    const Report& r = content.report;
    return {
        {"Status / Risk", r.status + " / " + risk_text(r.risk)},
        {"Site", r.site},
        {"Specific location", text_or(r.location_area)},
        {"Observed", shown_time(r.occurred_at, content.zone)},
        {"Submitted", shown_time(r.submitted_at, content.zone)},
        {"Category / Type", text_or(r.category) + " / " + type_text(r)},
        {"Submitted by", text_or(r.submitted_by)},
        {"Assigned to", text_or(r.assigned_to, kUnassigned)},
        {"Due date", shown_due_date(r.due_date)},
        {"External reference", text_or(r.external_reference)},
    };
}

void add_evidence(docx::DocxWriter& writer, const ReportContent& content,
                  const std::filesystem::path& storage_root) {
    writer.heading("Evidence", 2);
    for_each_preview(content.evidence, storage_root, {.width = pdf::inches(kPictureWidthInches)},
                     [&](const ReportPhoto& photo, EvidencePreview& preview) {
                         writer.paragraph(evidence_line(photo, content.zone));
                         // The evidence line above is written for each file handed over, whatever
                         // became of its preview; the cases only decide what follows it. The
                         // picture pointer is read in the Picture case alone.
                         switch (preview.shown) {
                             case EvidenceShown::Picture:
                                 writer.picture(*preview.picture, kPictureWidthInches);
                                 break;
                             case EvidenceShown::Unverified:
                                 writer.paragraph(kPreviewNotEmbedded);
                                 break;
                             case EvidenceShown::Unavailable:
                                 writer.paragraph(kEvidenceUnavailable);
                                 break;
                             case EvidenceShown::Nothing:
                                 break;
                         }
                     });
}

}  // namespace

std::string build_report_docx(const ReportContent& content,
                              const std::filesystem::path& storage_root) {
    const Report& report = content.report;
    docx::DocxWriter writer;
    writer.title(kDocumentHeader);
    writer.heading("Operational Report " + report.report_id, 1);
    writer.table(summary_rows(content));
    for (const Narrative& narrative : kNarratives) {
        writer.heading(narrative.title, 2);
        // The narrative holds a pointer to a Report member, applied here to this report. A blank
        // text still keeps its heading, with "Not recorded" below it.
        writer.paragraph(text_or(report.*narrative.text));
    }
    // Unlike the narratives, the three lists below drop their heading too when they are empty.
    if (!content.evidence.empty()) add_evidence(writer, content, storage_root);

    if (!content.follow_ups.empty()) {
        writer.heading("Follow-Up History", 2);
        // The first row holds the column titles, so each row pushed after it needs the same four
        // cells in this order.
        Rows rows = {{"Date", "By", "Workflow", "Entry"}};
        for (const ReportFollowUp& f : content.follow_ups)
            rows.push_back({shown_time(f.created_at, content.zone), f.created_by,
                            docx_workflow_text(f), entry_text(f)});
        writer.table(rows);
    }
    if (!content.audit.empty()) {
        writer.heading("Permanent Audit Trail", 2);
        // Five columns here; the last cell stays empty for an event with neither a note nor a
        // field change.
        Rows rows = {{"Date", "Actor", "Action", "Field", "Change / Note"}};
        for (const AuditEvent& e : content.audit)
            rows.push_back({shown_time(e.occurred_at, content.zone), e.actor, e.action, e.field,
                            change_text(e)});
        writer.table(rows);
    }
    return writer.finish();
}

}  // namespace teskar::api::reports
