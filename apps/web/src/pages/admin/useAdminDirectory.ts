import { useCallback, useEffect, useState } from "react";
import { apiJson, failureText } from "../../lib/api";
import { draftOf, editDraft, fillDraft, type Draft } from "../../lib/draft";
import { usePageActions, type PageActions } from "../../lib/pageActions";
import { useReload } from "../../lib/reload";

interface DirectoryOptions<T, D> {
  path: string;
  loadFallback: string;
  // Whether a load clears the error line before it starts.
  clearErrorOnLoad: boolean;
  // Whether a directory record and the editor's copy are of one record.
  sameRecord: (record: T | D, selected: D) => boolean;
  // Whether a load brings the selected record's new copy into the editor; without it the
  // editor's copy stays as it is.
  followLoads: boolean;
}

// `T` is a directory record, `D` the editor's copy of one (which may hold what a record cannot).
export interface AdminDirectory<T extends D, D extends object> extends PageActions {
  records: T[];
  /** The editor's copy of the selected record. */
  selected: D | null;
  /** Puts a record into the editor (or empties it), whatever was typed there. */
  select: (record: D | null) => void;
  /** The user's change of the editor's copy. */
  edit: (changes: Partial<D>) => void;
  /**
   * A save's answer (to a body that carried `sent`) for the selected record: the fields still
   * as filled or as sent take the stored values, what was typed since the click stays.
   */
  stored: (sent: Partial<D>, answer: D) => void;
  reload: () => Promise<void>;
  /**
   * Runs one create, save or reset like every page action; after it succeeded the directory
   * loads again (a load that was running drops its older answer).
   */
  change: (action: () => Promise<void>, fallback: string) => Promise<void>;
}

/**
 * One administration page's directory, its selected record and its message lines. An answer
 * never overwrites an editor field the user changed since it was last filled (lib/draft).
 */
export function useAdminDirectory<T extends D, D extends object = T>({
  path,
  loadFallback,
  clearErrorOnLoad,
  sameRecord,
  followLoads,
}: DirectoryOptions<T, D>): AdminDirectory<T, D> {
  const [records, setRecords] = useState<T[]>([]);
  const [draft, setDraft] = useState<Draft<D> | null>(null);
  const actions = usePageActions();
  const { setError, run } = actions;

  const { reload, changed } = useReload(async () => {
    if (clearErrorOnLoad) setError("");
    try {
      const list = await apiJson<T[]>(path);
      return () => {
        setRecords(list);
        if (!followLoads) return;
        setDraft((held) => {
          if (!held) return held;
          const listed = list.find((record) => sameRecord(record, held.values));
          return listed ? fillDraft<D>(held, listed) : null;
        });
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

  const select = useCallback((record: D | null) => setDraft(record ? draftOf({ ...record }) : null), []);
  const edit = useCallback((changes: Partial<D>) => setDraft((held) => (held ? editDraft(held, changes) : held)), []);
  const stored = useCallback(
    (sent: Partial<D>, answer: D) =>
      // An editor moved on to another record meanwhile stays with it.
      setDraft((held) => (held && sameRecord(answer, held.values) ? fillDraft<D>(held, answer, sent) : held)),
    [sameRecord],
  );

  return { ...actions, records, selected: draft?.values ?? null, select, edit, stored, reload, change };
}
