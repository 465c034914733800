import { Link, useLocation } from "react-router-dom";
import { PageHeader } from "../../components/PageHeader";

export default function NotFoundPage() {
  const { pathname } = useLocation();
  return (
    <>
      <PageHeader
        eyebrow="Not found"
        title="Page not found"
        description={`There is no page at ${pathname}.`}
        actions={
          <Link className="secondary" to="/">
            Back to the dashboard
          </Link>
        }
      />
    </>
  );
}
