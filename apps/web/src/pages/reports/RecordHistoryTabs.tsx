import { EmptyState } from "../../components/EmptyState";
import { StatusBadge } from "../../components/StatusBadge";
import { localDateTimeText } from "../../lib/localTime";
import type { AuditEventOut, EmailDeliveryOut } from "../../lib/records";
import { auditActorLine, auditChange, deliveryLine, deliveryRecipients } from "./reportDetail";

function TabHeading({ id, title, text }: { id: string; title: string; text: string }) {
  return (
    <div className="toolbar">
      <div>
        <h2 id={id}>{title}</h2>
        <p>{text}</p>
      </div>
    </div>
  );
}

/** The audit trail, newest first as the service sends it. */
export function AuditTab({ audit }: { audit: readonly AuditEventOut[] }) {
  return (
    <section className="panel" aria-labelledby="audit-title">
      <TabHeading
        id="audit-title"
        title="Permanent audit history"
        text="Creation, workflow, evidence, assignment, and status changes are recorded with actor and timestamp."
      />
      {audit.length === 0 ? (
        <EmptyState title="No audit events" text="This record has no imported or platform audit history." />
      ) : (
        <ol className="timeline">
          {audit.map((event) => {
            const change = auditChange(event);
            return (
              <li key={event.id}>
                <div className="timeline-title">
                  <strong>{event.action}</strong> <small>{localDateTimeText(event.occurred_at)}</small>
                </div>
                <p>{auditActorLine(event)}</p>
                {change ? (
                  <p>
                    <del>{change.from}</del> → <ins>{change.to}</ins>
                  </p>
                ) : null}
                {event.note ? <p>{event.note}</p> : null}
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}

/** The closed-report e-mail attempts. */
export function DeliveryTab({ deliveries }: { deliveries: readonly EmailDeliveryOut[] }) {
  return (
    <section className="panel" aria-labelledby="delivery-title">
      <TabHeading
        id="delivery-title"
        title="Completion email delivery"
        text="When a Resolved report is Closed, the platform attempts delivery and records the result without blocking closure."
      />
      {deliveries.length === 0 ? (
        <EmptyState title="No delivery attempts" text="Delivery history appears after this report is closed." />
      ) : (
        <div className="records">
          {deliveries.map((delivery) => (
            <div className="record" key={delivery.id}>
              <div>
                <h3>{delivery.subject}</h3>
                <p>{deliveryRecipients(delivery)}</p>
                <small>{deliveryLine(delivery)}</small>
              </div>
              <StatusBadge value={delivery.status} />
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
