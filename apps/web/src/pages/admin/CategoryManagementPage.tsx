import { useState } from "react";
import { CheckField, SelectField, TextAreaField, TextField, bindFields, editing } from "../../components/form";
import { PanelToolbar } from "../../components/PanelToolbar";
import { StatusBadge } from "../../components/StatusBadge";
import { apiJson } from "../../lib/api";
import type { CategoryOut } from "../../lib/records";
import { AdminLayout } from "./AdminLayout";
import { CreatePanel, EditorPanel } from "./AdminPanels";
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

  const create = () =>
    void change(async () => {
      const created = await apiJson<CategoryOut>("/categories", {
        method: "POST",
        body: JSON.stringify(categoryBody(form)),
      });
      answerSuccess(categoryCreatedText(created));
      setForm(NEW_CATEGORY);
      select(created);
    }, FALLBACKS.createCategory);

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
        <TextField
          label="Search"
          className="search-field"
          type="search"
          placeholder="Category, subcategory, or SOP"
          value={search}
          onChange={setSearch}
        />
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

  const editorField = selected ? bindFields(selected, edit) : null;
  const editor = (
    <EditorPanel
      title={selected ? `Edit ${selected.category}` : "Select a category"}
      empty={{ title: "No category selected", text: "Choose a definition from the directory to manage it." }}
    >
      {editorField ? (
        <div className="form">
          <TextField label="Category" {...editorField.text("category")} />
          <TextField label="Subcategory" {...editorField.text("subcategory")} />
          <SelectField label="Default risk" choices={RISK_CHOICES} {...editorField.number("default_risk")} />
          <TextAreaField label="SOP guidance" rows={7} {...editorField.text("sop")} />
          <CheckField label="Active definition" {...editorField.check("active")} />
          <div>
            <button type="button" className="primary" disabled={busy} onClick={save}>
              Save category
            </button>
          </div>
          <p className="info-notice">
            Inactive definitions remain attached to historical reports but are hidden from new-report dropdowns.
          </p>
        </div>
      ) : null}
    </EditorPanel>
  );

  const field = bindFields(form, editing(setForm));
  const createPanel = (
    <CreatePanel
      title="Create category definition"
      text="The category and subcategory combination must be unique."
      onSubmit={create}
    >
      <TextField label="Category" required minLength={2} {...field.text("category")} />
      <TextField label="Subcategory" {...field.text("subcategory")} />
      <SelectField label="Default risk" choices={RISK_CHOICES} {...field.number("default_risk")} />
      <CheckField label="Active definition" {...field.check("active")} />
      <TextAreaField label="SOP guidance" className="full-width" rows={5} {...field.text("sop")} />
      <div className="full-width">
        <button type="submit" className="primary" disabled={busy}>
          Create category
        </button>
      </div>
    </CreatePanel>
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
