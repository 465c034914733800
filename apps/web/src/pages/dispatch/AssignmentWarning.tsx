/** The issues of a flagged assignment check, under an optional title. */
export function AssignmentWarning({ title, issues }: { title?: string; issues: readonly string[] }) {
  return (
    <div className="assignment-warning full-width" role="status">
      {title ? <strong>{title}</strong> : null}
      <ul>
        {issues.map((issue) => (
          <li key={issue}>{issue}</li>
        ))}
      </ul>
    </div>
  );
}
