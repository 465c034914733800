import { Link } from "react-router-dom";

export interface QuickCard {
  icon: string;
  title: string;
  line: string;
  path: string;
}

/** A page's row of quick-action cards, each a link to another page. */
export function QuickCards({ cards }: { cards: readonly QuickCard[] }) {
  return (
    <div className="grid quick-cards">
      {cards.map((card) => (
        <Link key={card.path} className="action-card" to={card.path}>
          <span aria-hidden="true">{card.icon}</span>
          <span>
            <strong>{card.title}</strong>
            <small>{card.line}</small>
          </span>
        </Link>
      ))}
    </div>
  );
}
