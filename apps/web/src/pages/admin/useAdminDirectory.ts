import { useCallback, useEffect, useState, type Dispatch, type SetStateAction } from "react";
import { apiJson, failureText } from "../../lib/api";
import { usePageActions, type PageActions } from "../../lib/pageActions";
import { useReload } from "../../lib/reload";

interface DirectoryOptions<T, D> {
  path: string;
  loadFallback: string;
  // Whether a load clears the error line before it starts.
  clearErrorOnLoad: boolean;
  // Puts the same record of a new list back into the editor; without it the selection stays.
  sameRecord?: (listed: T, selected: D) => boolean;
}

// `T` is a directory record, `D` the editor's copy of one (which may hold what a record cannot).
export interface AdminDirectory<T extends D, D> extends PageActions {
  records: T[];
  selected: D | null;
  /** Sets the editor's copy: a directory entry put into it, or an edit of it. */
  select: Dispatch<SetStateAction<D | null>>;
  reload: () => Promise<void>;
  /**
   * Runs one create, save or reset like every page action; after it succeeded the directory
   * loads again (a load that was running drops its older answer).
   */
  change: (action: () => Promise<void>, fallback: string) => Promise<void>;
}

/** One administration page's directory, its selected record and its message lines. */
export function useAdminDirectory<T extends D, D = T>({
  path,
  loadFallback,
  clearErrorOnLoad,
  sameRecord,
}: DirectoryOptions<T, D>): AdminDirectory<T, D> {
  const [records, setRecords] = useState<T[]>([]);
  const [selected, setSelected] = useState<D | null>(null);
  const actions = usePageActions();
  const { setError, run } = actions;

  const { reload, changed } = useReload(async () => {
    if (clearErrorOnLoad) setError("");
    try {
      const list = await apiJson<T[]>(path);
      return () => {
        setRecords(list);
        if (sameRecord) setSelected((current) => (current ? (list.find((record) => sameRecord(record, current)) ?? null) : null));
      };
    } catch (failure) {
      return () => setError(failureText(failure, loadFallback));
    }
  });

  useEffect(() => {
    void reload();
  }, [reload]);

  const change = useCallback(
    (action: () => Promise<void>, fallback: string) =>
      run(async () => {
        await action();
        void changed();
      }, fallback),
    [run, changed],
  );

  return { ...actions, records, selected, select: setSelected, reload, change };
}
