import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import {
  CheckField,
  DateTimeField,
  SelectField,
  SelectManyField,
  TextAreaField,
  TextField,
  bindFields,
  editing,
  onFiles,
  onValue,
} from ".";

interface Account {
  email: string;
  active: boolean;
  risk: number;
  note: string;
}

const ACCOUNT: Account = { email: "guard@example.com", active: true, risk: 2, note: "" };

// A form over one record in state, showing the record as it stands after each change.
function AccountForm({ initial = ACCOUNT }: { initial?: Account }) {
  const [account, setAccount] = useState(initial);
  const field = bindFields(account, editing(setAccount));
  return (
    <form>
      <TextField label="Email" type="email" {...field.text("email")} />
      <CheckField label="Active account" {...field.check("active")} />
      <SelectField label="Risk" choices={[1, 2, 3]} {...field.number("risk")} />
      <TextAreaField label="Note" rows={3} {...field.text("note")} />
      <output>{JSON.stringify(account)}</output>
    </form>
  );
}

const shown = () => JSON.parse(screen.getByRole("status").textContent ?? "") as Account;

describe("bound fields", () => {
  it("show the record and hand each change to it, typed as the record holds it", () => {
    render(<AccountForm />);
    expect(screen.getByRole("textbox", { name: "Email" })).toHaveProperty("value", "guard@example.com");
    expect(screen.getByRole("checkbox", { name: "Active account" })).toHaveProperty("checked", true);
    expect(screen.getByRole("combobox", { name: "Risk" })).toHaveProperty("value", "2");

    fireEvent.change(screen.getByRole("textbox", { name: "Email" }), { target: { value: "lead@example.com" } });
    fireEvent.click(screen.getByRole("checkbox", { name: "Active account" }));
    fireEvent.change(screen.getByRole("combobox", { name: "Risk" }), { target: { value: "3" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Note" }), { target: { value: "Night shift" } });

    expect(shown()).toEqual({ email: "lead@example.com", active: false, risk: 3, note: "Night shift" });
  });

  it("change only the field that changed, the others keeping what was typed", () => {
    render(<AccountForm />);
    fireEvent.change(screen.getByRole("textbox", { name: "Note" }), { target: { value: "Typed first" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Email" }), { target: { value: "x@example.com" } });
    expect(shown()).toMatchObject({ note: "Typed first", email: "x@example.com", active: true, risk: 2 });
  });
});

describe("field labels, hints and errors", () => {
  it("names the control by its label and tells nothing more without a hint or an error", () => {
    render(<TextField label="Site name" value="" onChange={() => {}} />);
    const input = screen.getByRole("textbox", { name: "Site name" });
    expect(input.getAttribute("aria-describedby")).toBeNull();
    expect(input.getAttribute("aria-invalid")).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["a hint", "Hold Ctrl to pick more.", undefined, "Hold Ctrl to pick more."],
    ["an error", undefined, "A name is required.", "A name is required."],
    ["both, the hint first", "Shown on the map.", "A name is required.", "Shown on the map. A name is required."],
  ])("describes the control by %s", (_what, hint, error, description) => {
    render(<TextAreaField label="Notes" hint={hint} error={error} value="" onChange={() => {}} />);
    const area = screen.getByRole("textbox", { description });
    expect(area.getAttribute("aria-invalid")).toBe(error ? "true" : null);
    if (error) expect(screen.getByRole("alert").textContent).toBe(error);
  });

  it("gives each field ids of its own", () => {
    render(
      <>
        <CheckField label="First" hint="One" checked={false} onChange={() => {}} />
        <CheckField label="Second" hint="Two" checked={false} onChange={() => {}} />
      </>,
    );
    expect(screen.getByRole("checkbox", { description: "One" })).not.toBe(
      screen.getByRole("checkbox", { description: "Two" }),
    );
  });

  it("puts a check box's label after the box, in a check-label row unless told otherwise", () => {
    const { container } = render(
      <>
        <CheckField label="Critical post" className="checkbox-label" checked onChange={() => {}} />
        <CheckField label="Active site" checked onChange={() => {}} />
      </>,
    );
    const labels = container.querySelectorAll("label");
    expect([...labels].map((label) => label.className)).toEqual(["checkbox-label", "check-label"]);
    expect(labels[0].firstElementChild?.tagName).toBe("INPUT");
    expect(labels[0].textContent).toBe("Critical post");
  });
});

describe("choices", () => {
  it("lists the fixed first choices, then the choices given, each its value or its value and text", () => {
    render(
      <SelectField label="Site" value="" onChange={() => {}} choices={["Main Facility", ["north", "North Gate"]]}>
        <option value="">All sites</option>
      </SelectField>,
    );
    const options = screen.getAllByRole("option") as HTMLOptionElement[];
    expect(options.map((option) => [option.value, option.textContent])).toEqual([
      ["", "All sites"],
      ["Main Facility", "Main Facility"],
      ["north", "North Gate"],
    ]);
  });

  it("hands on every chosen value of a list of several, in the list's order", () => {
    const chosen: string[][] = [];
    render(
      <SelectManyField
        label="Officers"
        value={["staff"]}
        onChange={(values) => chosen.push(values)}
        choices={["manager", "staff", "supervisor"]}
      />,
    );
    const list = screen.getByRole("listbox", { name: "Officers" }) as HTMLSelectElement;
    expect([...list.selectedOptions].map((option) => option.value)).toEqual(["staff"]);
    list.options[0].selected = true;
    list.options[2].selected = true;
    fireEvent.change(list);
    expect(chosen).toEqual([["manager", "staff", "supervisor"]]);
  });
});

describe("date and time fields", () => {
  it.each([
    [undefined, "datetime-local"],
    ["date", "date"],
    ["time", "time"],
  ] as const)("kind %s is an input of type %s", (kind, type) => {
    const { container } = render(<DateTimeField label="Start" kind={kind} value="" onChange={() => {}} />);
    expect(container.querySelector("input")?.type).toBe(type);
  });
});

describe("fields left to their form", () => {
  it("keep what is typed themselves and are read from the form by name", () => {
    const { container } = render(
      <form>
        <TextField label="Location" name="location_area" defaultValue="Gate 2" />
        <CheckField label="Follow-up required" name="follow_up_required" />
      </form>,
    );
    fireEvent.change(screen.getByRole("textbox", { name: "Location" }), { target: { value: "Dock" } });
    fireEvent.click(screen.getByRole("checkbox", { name: "Follow-up required" }));
    const data = new FormData(container.querySelector("form")!);
    expect(data.get("location_area")).toBe("Dock");
    expect(data.get("follow_up_required")).toBe("on");
  });
});

describe("raw controls", () => {
  it("hand on their value through onValue", () => {
    const typed: string[] = [];
    render(<input aria-label="Search reports" onChange={onValue((value) => typed.push(value))} />);
    fireEvent.change(screen.getByRole("textbox", { name: "Search reports" }), { target: { value: "smoke" } });
    expect(typed).toEqual(["smoke"]);
  });

  it("hand on the files picked through onFiles, and none when the picker is cleared", () => {
    const picked: string[][] = [];
    const { container } = render(
      <input type="file" multiple onChange={onFiles((files) => picked.push(files.map((file) => file.name)))} />,
    );
    const picker = container.querySelector("input") as HTMLInputElement;
    const photo = new File(["x"], "door.jpg", { type: "image/jpeg" });
    const note = new File(["y"], "note.txt", { type: "text/plain" });
    fireEvent.change(picker, { target: { files: [photo, note] } });
    fireEvent.change(picker, { target: { files: null } });
    expect(picked).toEqual([["door.jpg", "note.txt"], []]);
  });
});
