import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Vitest runs without globals, so Testing Library cannot register this itself.
afterEach(cleanup);

// findBy… and waitFor wait on conditions; a busy machine may need far more than the default second.
configure({ asyncUtilTimeout: 10_000 });
