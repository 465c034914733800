interface EmptyStateProps {
  title: string;
  text: string;
  // The title's element: a heading where the box stands in for a list's or a panel's content.
  heading?: "h2" | "h3";
  // Further classes of the box (its place in a grid).
  className?: string;
}

/** The box a list or an editor shows while it has nothing (`empty-state`): a title and a line. */
export function EmptyState({ title, text, heading, className }: EmptyStateProps) {
  const Title = heading ?? "strong";
  return (
    <div className={className ? `empty-state ${className}` : "empty-state"}>
      <Title>{title}</Title>
      <p>{text}</p>
    </div>
  );
}
