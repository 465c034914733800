// What the administration pages show and send, free of React: form defaults, request bodies,
// directory lines, success texts and the category search.

import type {
  CategoryCreate,
  CategoryOut,
  CategoryUpdate,
  SiteCreate,
  SiteOut,
  SiteUpdate,
  UserOut,
  UserUpdate,
} from "../../lib/records";
import { roleValues } from "../../lib/api-schema";
import { wordOrNothing } from "../../lib/vocabulary";

export const FALLBACKS = {
  loadUsers: "Unable to load users.",
  createUser: "Unable to create user.",
  updateUser: "Unable to update user.",
  resetPassword: "Unable to reset password.",
  loadSites: "Unable to load sites.",
  createSite: "Unable to create site.",
  saveSite: "Unable to save site.",
  loadCategories: "Unable to load categories.",
  createCategory: "Unable to create category.",
  updateCategory: "Unable to update category.",
} as const;

// A temporary password needs at least this many characters.
export const MIN_PASSWORD_LENGTH = 8;
export const RISK_CHOICES = [1, 2, 3, 4, 5] as const;

/** A number box's text as a number, or null when it is empty. */
export function numberOrNull(text: string): number | null {
  return text.trim() === "" ? null : Number(text);
}

// ---------- Users ----------

export interface UserForm {
  username: string;
  email: string;
  role: string;
  password: string;
  active: boolean;
  must_reset_password: boolean;
  receive_eos_email: boolean;
}

export const NEW_USER: UserForm = {
  username: "",
  email: "",
  role: "staff",
  password: "",
  active: true,
  must_reset_password: true,
  receive_eos_email: false,
};

export function userUpdateBody(user: UserOut): UserUpdate {
  return {
    email: user.email,
    role: wordOrNothing(roleValues, user.role),
    active: user.active,
    must_reset_password: user.must_reset_password,
    receive_eos_email: user.receive_eos_email,
  };
}

/** "{role} · End-of-shift email enabled" or "{role} · No end-of-shift email". */
export function userRoleLine(user: UserOut): string {
  return `${user.role} · ${user.receive_eos_email ? "End-of-shift email enabled" : "No end-of-shift email"}`;
}

export const userCreatedText = (user: UserOut) => `${user.username} created.`;
export const userUpdatedText = (user: UserOut) => `${user.username} updated.`;
export const passwordResetText = (username: string) => `Password reset for ${username}.`;

// ---------- Sites ----------

export interface SiteForm {
  name: string;
  latitude: string;
  longitude: string;
  geofence_radius_m: string;
  active: boolean;
}

export const NEW_SITE: SiteForm = { name: "", latitude: "", longitude: "", geofence_radius_m: "500", active: true };

/** The site editor's copy; an emptied number box holds null until saved. */
export type SiteDraft = Omit<SiteOut, "geofence_radius_m"> & { geofence_radius_m: number | null };

export function siteCreateBody(form: SiteForm): SiteCreate {
  return {
    name: form.name,
    latitude: numberOrNull(form.latitude),
    longitude: numberOrNull(form.longitude),
    geofence_radius_m: Number(form.geofence_radius_m),
    active: form.active,
  };
}

// An emptied radius goes out as null, for the service to refuse.
export function siteUpdateBody(
  site: SiteDraft,
): Omit<SiteUpdate, "geofence_radius_m"> & { geofence_radius_m: number | null } {
  return {
    name: site.name,
    latitude: site.latitude,
    longitude: site.longitude,
    geofence_radius_m: site.geofence_radius_m,
    active: site.active,
  };
}

/** "{latitude}, {longitude} · {radius} m", with "No latitude"/"No longitude" for a missing coordinate. */
export function siteCoordinatesLine(site: SiteOut): string {
  const latitude = site.latitude ?? "No latitude";
  const longitude = site.longitude ?? "No longitude";
  return `${latitude}, ${longitude} · ${site.geofence_radius_m} m`;
}

export function siteBoundaryBadge(site: SiteOut): string {
  return site.latitude !== null && site.longitude !== null ? "Configured" : "Not configured";
}

export const siteCreatedText = (site: SiteOut) => `${site.name} created.`;
export const siteSavedText = (site: SiteOut) => `${site.name} saved.`;

// ---------- Categories ----------

export interface CategoryForm {
  category: string;
  subcategory: string;
  sop: string;
  default_risk: number;
  active: boolean;
}

export const NEW_CATEGORY: CategoryForm = { category: "", subcategory: "", sop: "", default_risk: 1, active: true };

export function categoryBody(definition: CategoryForm): CategoryCreate & CategoryUpdate {
  return {
    category: definition.category,
    subcategory: definition.subcategory,
    sop: definition.sop,
    default_risk: definition.default_risk,
    active: definition.active,
  };
}

export function categoryRiskLine(definition: CategoryOut): string {
  return `Risk ${definition.default_risk} · ${definition.sop || "No SOP guidance"}`;
}

/** Whether a definition's category, subcategory or SOP holds the search text (any case, blanks around it ignored). */
export function categoryMatches(
  definition: Pick<CategoryOut, "category" | "subcategory" | "sop">,
  search: string,
): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === "") return true;
  return [definition.category, definition.subcategory, definition.sop].join(" ").toLowerCase().includes(needle);
}

export function categoryCreatedText(definition: CategoryOut): string {
  return definition.subcategory
    ? `${definition.category} / ${definition.subcategory} created.`
    : `${definition.category} created.`;
}

export const CATEGORY_UPDATED = "Category definition updated.";
