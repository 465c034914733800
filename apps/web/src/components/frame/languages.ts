// The frame's own texts in the five interface languages. The English text of a key is the key;
// the palette, the pages and "Emergency SOS" stay in English.

export const FRAME_KEYS = [
  "Command center",
  "Dashboard",
  "Operations Inbox",
  "Live Dispatch",
  "Live GPS",
  "Shift Roster",
  "Reporting",
  "Make a Report",
  "Follow-Up Queue",
  "Reports",
  "End of Shift",
  "Administration",
  "User Management",
  "Site Management",
  "Categories",
  "Settings",
  "Quick actions",
  "Create report",
  "Dispatch",
  "Inbox",
  "Roster",
  "No priority alerts",
  "Log out",
  "API connected",
  "Search or run a command",
  "Switch to day mode",
  "Switch to night mode",
  "Officer status",
] as const;

export type FrameKey = (typeof FRAME_KEYS)[number];
export type LanguageCode = "en" | "es" | "fr" | "de" | "it";

// One row per key: its text in es, fr, de and it.
const TRANSLATIONS: Record<FrameKey, [string, string, string, string]> = {
  "Command center": ["Centro de mando", "Centre de commandement", "Leitstelle", "Centro di comando"],
  Dashboard: ["Panel", "Tableau de bord", "Übersicht", "Cruscotto"],
  "Operations Inbox": ["Bandeja operativa", "Boîte opérationnelle", "Einsatzpostfach", "Posta operativa"],
  "Live Dispatch": ["Despacho en vivo", "Répartition en direct", "Live-Disposition", "Dispatch live"],
  "Live GPS": ["GPS en vivo", "GPS en direct", "Live-GPS", "GPS live"],
  "Shift Roster": ["Turnos", "Planning", "Dienstplan", "Turni"],
  Reporting: ["Informes", "Rapports", "Berichte", "Rapporti"],
  "Make a Report": ["Crear informe", "Créer un rapport", "Bericht erstellen", "Crea rapporto"],
  "Follow-Up Queue": ["Seguimiento", "Suivi", "Nachverfolgung", "Follow-up"],
  Reports: ["Informes", "Rapports", "Berichte", "Rapporti"],
  "End of Shift": ["Fin de turno", "Fin de service", "Schichtende", "Fine turno"],
  Administration: ["Administración", "Administration", "Verwaltung", "Amministrazione"],
  "User Management": ["Usuarios", "Utilisateurs", "Benutzer", "Utenti"],
  "Site Management": ["Sitios", "Sites", "Standorte", "Siti"],
  Categories: ["Categorías", "Catégories", "Kategorien", "Categorie"],
  Settings: ["Configuración", "Paramètres", "Einstellungen", "Impostazioni"],
  "Quick actions": ["Acciones rápidas", "Actions rapides", "Schnellaktionen", "Azioni rapide"],
  "Create report": ["Crear informe", "Créer un rapport", "Bericht erstellen", "Crea rapporto"],
  Dispatch: ["Despacho", "Répartition", "Disposition", "Dispatch"],
  Inbox: ["Bandeja", "Boîte", "Postfach", "Posta"],
  Roster: ["Turnos", "Planning", "Dienstplan", "Turni"],
  "No priority alerts": [
    "Sin alertas prioritarias",
    "Aucune alerte prioritaire",
    "Keine Prioritätswarnungen",
    "Nessun avviso prioritario",
  ],
  "Log out": ["Cerrar sesión", "Déconnexion", "Abmelden", "Esci"],
  "API connected": ["API conectada", "API connectée", "API verbunden", "API connessa"],
  "Search or run a command": [
    "Buscar o ejecutar comando",
    "Rechercher ou exécuter une commande",
    "Suchen oder Befehl ausführen",
    "Cerca o esegui comando",
  ],
  "Switch to day mode": ["Cambiar a modo claro", "Passer en mode clair", "Zum Tagmodus", "Passa alla modalità giorno"],
  "Switch to night mode": [
    "Cambiar a modo nocturno",
    "Passer en mode nuit",
    "Zum Nachtmodus",
    "Passa alla modalità notte",
  ],
  "Officer status": ["Estado del oficial", "Statut de l'agent", "Mitarbeiterstatus", "Stato agente"],
};

const COLUMNS: Record<Exclude<LanguageCode, "en">, number> = { es: 0, fr: 1, de: 2, it: 3 };

export type LanguageTable = Record<string, string>;

function table(code: LanguageCode): LanguageTable {
  return Object.fromEntries(FRAME_KEYS.map((key) => [key, code === "en" ? key : TRANSLATIONS[key][COLUMNS[code]]]));
}

export const LANGUAGES: Record<LanguageCode, LanguageTable> = {
  en: table("en"),
  es: table("es"),
  fr: table("fr"),
  de: table("de"),
  it: table("it"),
};

/** `key` in `language`; English for an unknown language, the key itself for an unknown key. */
export function translate(language: string, key: string, languages = LANGUAGES): string {
  const current: LanguageTable | undefined = Object.hasOwn(languages, language)
    ? languages[language as LanguageCode]
    : languages.en;
  return current?.[key] ?? languages.en[key] ?? key;
}
