import { useState, type FormEvent } from "react";
import { EmptyState } from "../../components/EmptyState";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson } from "../../lib/api";
import type { CategoryOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import {
  CATEGORY_UPDATED,
  FALLBACKS,
  NEW_CATEGORY,
  RISK_CHOICES,
  categoryBody,
  categoryCreatedText,
  categoryMatches,
  categoryRiskLine,
  type CategoryForm,
} from "./adminView";
import { useAdminDirectory } from "./useAdminDirectory";

function RiskOptions() {
  return RISK_CHOICES.map((risk) => (
    <option key={risk} value={risk}>
      {risk}
    </option>
  ));
}

export default function CategoryManagementPage() {
  const directory = useAdminDirectory<CategoryOut>({
    path: "/categories?include_inactive=true",
    loadFallback: FALLBACKS.loadCategories,
    clearErrorOnLoad: true,
    sameRecord: (a, b) => a.id === b.id,
    followLoads: true,
  });
  const { records, selected, select, edit, stored, busy, change, answerSuccess } = directory;
  const [form, setForm] = useState<CategoryForm>(NEW_CATEGORY);
  const [search, setSearch] = useState("");
  const shown = records.filter((definition) => categoryMatches(definition, search));

  const create = (event: FormEvent) => {
    event.preventDefault();
    void change(async () => {
      const created = await apiJson<CategoryOut>("/categories", {
        method: "POST",
        body: JSON.stringify(categoryBody(form)),
      });
      answerSuccess(categoryCreatedText(created));
      setForm(NEW_CATEGORY);
      select(created);
    }, FALLBACKS.createCategory);
  };

  const save = () => {
    if (!selected) return;
    void change(async () => {
      const sent = categoryBody(selected);
      const saved = await apiJson<CategoryOut>(`/categories/${selected.id}`, {
        method: "PATCH",
        body: JSON.stringify(sent),
      });
      stored(sent, saved);
      answerSuccess(CATEGORY_UPDATED);
    }, FALLBACKS.updateCategory);
  };

  const directoryPanel = (
    <div className="panel">
      <PanelToolbar title="Category directory" text={`${records.length} definitions, including inactive records.`}>
        <label className="search-field">
          Search
          <input
            type="search"
            placeholder="Category, subcategory, or SOP"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>
      </PanelToolbar>
      <div className="records admin-records">
        {shown.map((definition) => (
          <button
            key={definition.id}
            type="button"
            className={`record admin-select-record${selected?.id === definition.id ? " selected" : ""}`}
            aria-pressed={selected?.id === definition.id}
            onClick={() => select({ ...definition })}
          >
            <span>
              <strong>{definition.category}</strong>
              <br />
              <small>{definition.subcategory || "General"}</small>
              <br />
              <small>{categoryRiskLine(definition)}</small>
            </span>
            <span className="badge-stack">
              <StatusBadge value={definition.active ? "Active" : "Inactive"} />
            </span>
          </button>
        ))}
      </div>
    </div>
  );

  const editor = (
    <div className="panel admin-editor">
      <PanelToolbar title={selected ? `Edit ${selected.category}` : "Select a category"} />
      {selected ? (
        <div className="form">
          <label>
            Category
            <input value={selected.category} onChange={(event) => edit({ category: event.target.value })} />
          </label>
          <label>
            Subcategory
            <input value={selected.subcategory} onChange={(event) => edit({ subcategory: event.target.value })} />
          </label>
          <label>
            Default risk
            <select
              value={selected.default_risk}
              onChange={(event) => edit({ default_risk: Number(event.target.value) })}
            >
              <RiskOptions />
            </select>
          </label>
          <label>
            SOP guidance
            <textarea rows={7} value={selected.sop} onChange={(event) => edit({ sop: event.target.value })} />
          </label>
          <label className="check-label">
            <input
              type="checkbox"
              checked={selected.active}
              onChange={(event) => edit({ active: event.target.checked })}
            />
            Active definition
          </label>
          <div>
            <button type="button" className="primary" disabled={busy} onClick={save}>
              Save category
            </button>
          </div>
          <p className="info-notice">
            Inactive definitions remain attached to historical reports but are hidden from new-report dropdowns.
          </p>
        </div>
      ) : (
        <EmptyState title="No category selected" text="Choose a definition from the directory to manage it." />
      )}
    </div>
  );

  const createPanel = (
    <section className="panel create-admin-panel">
      <PanelToolbar
        title="Create category definition"
        text="The category and subcategory combination must be unique."
      />
      <form className="form form-grid" onSubmit={create}>
        <label>
          Category
          <input
            required
            minLength={2}
            value={form.category}
            onChange={(event) => setForm({ ...form, category: event.target.value })}
          />
        </label>
        <label>
          Subcategory
          <input value={form.subcategory} onChange={(event) => setForm({ ...form, subcategory: event.target.value })} />
        </label>
        <label>
          Default risk
          <select
            value={form.default_risk}
            onChange={(event) => setForm({ ...form, default_risk: Number(event.target.value) })}
          >
            <RiskOptions />
          </select>
        </label>
        <label className="check-label">
          <input
            type="checkbox"
            checked={form.active}
            onChange={(event) => setForm({ ...form, active: event.target.checked })}
          />
          Active definition
        </label>
        <label className="full-width">
          SOP guidance
          <textarea rows={5} value={form.sop} onChange={(event) => setForm({ ...form, sop: event.target.value })} />
        </label>
        <div className="full-width">
          <button type="submit" className="primary" disabled={busy}>
            Create category
          </button>
        </div>
      </form>
    </section>
  );

  return (
    <AdminLayout
      title="Category Management"
      description="Maintain report categories, subcategories, SOP guidance, risk defaults, and active status."
      notices={directory}
      onRefresh={() => void directory.reload()}
      directory={directoryPanel}
      editor={editor}
      create={createPanel}
    />
  );
}
