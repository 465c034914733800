/** The box a list or an editor shows while it has nothing (`empty-state`): a title and a line. */
export function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div className="empty-state">
      <strong>{title}</strong>
      <span>{text}</span>
    </div>
  );
}
