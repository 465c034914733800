// A form's fields: each a label with its control, an optional hint and error under it, and a
// change handler that takes the new value.
export { bindFields, editing, onFiles, onValue, type FieldBinding } from "./bindFields";
export { CheckField } from "./CheckField";
export { DateTimeField } from "./DateTimeField";
export { SelectField, SelectManyField, type Choice } from "./SelectField";
export { TextAreaField } from "./TextAreaField";
export { TextField } from "./TextField";
