// Page chunks loaded on demand that draw at once when their code is already in. React's own
// `lazy` suspends on the first drawing even then, and the content of a Suspense boundary that
// showed its fallback is revealed only after React's reveal pause (300 ms), so a first load
// would wait on that pause for each chunk between the entry and the page.

import { createElement, use, type ComponentType, type ReactElement } from "react";

/** A component whose code comes in a chunk of its own. */
export type LazyScreen = (() => ReactElement) & {
  /** Fetches the chunk (once); resolves when the component can draw without suspending. */
  load: () => Promise<void>;
};

/**
 * The component `importer` brings as its module's default export. Before its chunk is in, a
 * drawing suspends to the nearest Suspense boundary (an import that fails throws to the error
 * boundary, as with `lazy`); once `load` has resolved, it draws like any component.
 */
export function lazyScreen(importer: () => Promise<{ default: ComponentType }>): LazyScreen {
  let component: ComponentType | null = null;
  let loading: Promise<ComponentType> | null = null;
  const fetchComponent = () =>
    (loading ??= importer().then((module) => {
      component = module.default;
      return component;
    }));
  function Screen() {
    return createElement(component ?? use(fetchComponent()));
  }
  Screen.load = () => fetchComponent().then(() => undefined);
  return Screen;
}
