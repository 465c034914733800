// Generated from teskar-api's /openapi.json by `npm run generate:api-types`; do not edit.
export interface paths {
    "/health": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Liveness probe
         * @description Public.
         */
        get: operations["get_health"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/ready": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Readiness probe: database and evidence storage
         * @description Public.
         */
        get: operations["get_ready"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/auth/login": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Sign in with a JSON body
         * @description Public.
         */
        post: operations["post_api_v1_auth_login"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/auth/token": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Sign in with the password grant form
         * @description Public.
         */
        post: operations["post_api_v1_auth_token"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/auth/me": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * The signed-in user
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_auth_me"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/reports/export/csv": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Reports as CSV
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_reports_export_csv"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/reports/{report_id}/export/{format_name}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * One report as PDF or Word
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_reports_report_id_export_format_name"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/escalations/settings": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Dispatch escalation settings
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_escalations_settings"];
        /**
         * Replace the dispatch escalation settings
         * @description Roles: super-admin, admin, manager.
         */
        put: operations["put_api_v1_dispatch_escalations_settings"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/end-of-shift/preview": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Preview a shift window's activity
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_end_of_shift_preview"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/end-of-shift": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List end-of-shift reports
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_end_of_shift"];
        put?: never;
        /**
         * Submit an end-of-shift report
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_end_of_shift"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/end-of-shift/{report_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * One end-of-shift report
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_end_of_shift_report_id"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/end-of-shift/{report_id}/review": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Review an end-of-shift report
         * @description Roles: super-admin, admin, manager, supervisor.
         */
        patch: operations["patch_api_v1_end_of_shift_report_id_review"];
        trace?: never;
    };
    "/api/v1/end-of-shift/{report_id}/email": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * E-mail an end-of-shift report
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_end_of_shift_report_id_email"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/end-of-shift/{report_id}/export/pdf": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * An end-of-shift report as PDF
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_end_of_shift_report_id_export_pdf"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/sites": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List sites
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_sites"];
        put?: never;
        /**
         * Create a site
         * @description Roles: super-admin, admin, manager.
         */
        post: operations["post_api_v1_sites"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/sites/{site_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change a site
         * @description Roles: super-admin, admin, manager.
         */
        patch: operations["patch_api_v1_sites_site_id"];
        trace?: never;
    };
    "/api/v1/users": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List user accounts
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_users"];
        put?: never;
        /**
         * Create a user account
         * @description Roles: super-admin, admin.
         */
        post: operations["post_api_v1_users"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/users/{username}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change a user account
         * @description Roles: super-admin, admin.
         */
        patch: operations["patch_api_v1_users_username"];
        trace?: never;
    };
    "/api/v1/users/{username}/reset-password": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Assign a temporary password
         * @description Roles: super-admin, admin.
         */
        post: operations["post_api_v1_users_username_reset_password"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/categories": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List incident categories
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_categories"];
        put?: never;
        /**
         * Create an incident category
         * @description Roles: super-admin, admin, manager.
         */
        post: operations["post_api_v1_categories"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/categories/{category_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change an incident category
         * @description Roles: super-admin, admin, manager.
         */
        patch: operations["patch_api_v1_categories_category_id"];
        trace?: never;
    };
    "/api/v1/preferences/me": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * My preferences
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_preferences_me"];
        /**
         * Replace my preferences
         * @description Any signed-in user.
         */
        put: operations["put_api_v1_preferences_me"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/email/settings": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Shared e-mail settings
         * @description Roles: super-admin, admin, manager.
         */
        get: operations["get_api_v1_email_settings"];
        /**
         * Replace the shared e-mail settings
         * @description Roles: super-admin, admin, manager.
         */
        put: operations["put_api_v1_email_settings"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/email/test": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Send a test e-mail
         * @description Roles: super-admin, admin, manager.
         */
        post: operations["post_api_v1_email_test"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/email/log": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * E-mail deliveries of all kinds
         * @description Roles: super-admin, admin, manager.
         */
        get: operations["get_api_v1_email_log"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/system/health": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * System health report
         * @description Roles: super-admin, admin, manager.
         */
        get: operations["get_api_v1_system_health"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/system/backups": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List complete backups
         * @description Roles: super-admin, admin, manager.
         */
        get: operations["get_api_v1_system_backups"];
        put?: never;
        /**
         * Create a complete backup
         * @description Roles: super-admin, admin, manager.
         */
        post: operations["post_api_v1_system_backups"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/system/backups/{filename}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Download a complete backup
         * @description Roles: super-admin, admin, manager.
         */
        get: operations["get_api_v1_system_backups_filename"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
}
export type webhooks = Record<string, never>;
export interface components {
    schemas: {
        /** LoginRequest */
        LoginRequest: {
            username: string;
            password: string;
        };
        /** TokenResponse */
        TokenResponse: {
            access_token: string;
            /** @default bearer */
            token_type: string;
        };
        HTTPValidationError: {
            detail?: {
                type?: string;
                loc?: unknown[];
                msg?: string;
                input?: unknown;
            }[];
        };
        /** PasswordGrantForm */
        PasswordGrantForm: {
            grant_type?: string | null;
            username: string;
            password: string;
        };
        /** UserOut */
        UserOut: {
            username: string;
            email: string;
            role: string;
            active: boolean;
            must_reset_password: boolean;
            receive_eos_email: boolean;
        };
        /** DispatchEscalationSettingsOut */
        DispatchEscalationSettingsOut: {
            id: number;
            enabled: boolean;
            watch_percent: number;
            critical_multiplier: number;
            thresholds: Record<string, never>;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
        };
        /** DispatchEscalationSettingsUpdate */
        DispatchEscalationSettingsUpdate: {
            enabled: boolean;
            watch_percent: number;
            critical_multiplier: number;
            thresholds: {
                [key: string]: {
                    [key: string]: number;
                };
            };
        };
        /** EndOfShiftPreviewRequest */
        EndOfShiftPreviewRequest: {
            /** Format: date-time */
            shift_start: string;
            /** Format: date-time */
            shift_end: string;
            /** @default All dispatchers */
            dispatcher: string;
            /** @default  */
            site_filter: string;
        };
        /** EndOfShiftPreviewOut */
        EndOfShiftPreviewOut: {
            metrics: Record<string, never>;
            order_snapshot: Record<string, never>[];
            roster_snapshot: Record<string, never>[];
        };
        /** EndOfShiftOut */
        EndOfShiftOut: {
            shift_report_id: string;
            /** Format: date-time */
            shift_start: string;
            /** Format: date-time */
            shift_end: string;
            dispatcher: string;
            submitted_by: string;
            site_filter: string;
            status: string;
            narrative: string;
            handoff_notes: string;
            staffing_issues: string;
            follow_up_items: string;
            metrics: Record<string, never>;
            order_snapshot: Record<string, never>[];
            roster_snapshot: Record<string, never>[];
            email_recipients: string[];
            email_status: string;
            email_error: string;
            reviewed_by: string;
            reviewed_at: string | null;
            review_notes: string;
            /** Format: date-time */
            created_at: string;
            /** Format: date-time */
            last_updated: string;
        };
        /** EndOfShiftCreate */
        EndOfShiftCreate: {
            /** Format: date-time */
            shift_start: string;
            /** Format: date-time */
            shift_end: string;
            /** @default All dispatchers */
            dispatcher: string;
            /** @default  */
            site_filter: string;
            /** @default  */
            narrative: string;
            /** @default  */
            handoff_notes: string;
            /** @default  */
            staffing_issues: string;
            /** @default  */
            follow_up_items: string;
            /** @default [] */
            email_recipients: string[];
            /** @default false */
            send_email: boolean;
        };
        /** EndOfShiftDetailOut */
        EndOfShiftDetailOut: {
            report: components["schemas"]["EndOfShiftOut"];
            /** @default [] */
            audit: components["schemas"]["AuditEventOut"][];
            /** @default [] */
            email_deliveries: components["schemas"]["EndOfShiftEmailDeliveryOut"][];
        };
        /** AuditEventOut */
        AuditEventOut: {
            id: number;
            /** Format: date-time */
            occurred_at: string;
            entity_type: string;
            entity_id: string;
            actor: string;
            action: string;
            field: string;
            old_value: string;
            new_value: string;
            note: string;
            metadata_json: Record<string, never>;
        };
        /** EndOfShiftEmailDeliveryOut */
        EndOfShiftEmailDeliveryOut: {
            id: number;
            shift_report_id: string;
            /** Format: date-time */
            created_at: string;
            trigger_type: string;
            initiated_by: string;
            recipients: string[];
            subject: string;
            status: string;
            error: string;
            attachment_names: string[];
        };
        /** EndOfShiftReview */
        EndOfShiftReview: {
            status: string;
            /** @default  */
            review_notes: string;
        };
        /** SiteOut */
        SiteOut: {
            id: number;
            name: string;
            latitude: number | null;
            longitude: number | null;
            geofence_radius_m: number;
            active: boolean;
        };
        /** SiteCreate */
        SiteCreate: {
            name: string;
            /** @default null */
            latitude: number | null;
            /** @default null */
            longitude: number | null;
            /** @default 500 */
            geofence_radius_m: number;
            /** @default true */
            active: boolean;
        };
        /** SiteUpdate */
        SiteUpdate: {
            name?: string;
            latitude?: number | null;
            longitude?: number | null;
            geofence_radius_m?: number;
            active?: boolean;
        };
        /** UserCreate */
        UserCreate: {
            username: string;
            /** @default  */
            email: string;
            /** @default staff */
            role: string;
            password: string;
            /** @default true */
            active: boolean;
            /** @default true */
            must_reset_password: boolean;
            /** @default false */
            receive_eos_email: boolean;
        };
        /** UserUpdate */
        UserUpdate: {
            email?: string;
            role?: string;
            active?: boolean;
            must_reset_password?: boolean;
            receive_eos_email?: boolean;
        };
        /** PasswordResetRequest */
        PasswordResetRequest: {
            password: string;
            /** @default true */
            require_change: boolean;
        };
        /** CategoryOut */
        CategoryOut: {
            id: number;
            category: string;
            subcategory: string;
            sop: string;
            default_risk: number;
            active: boolean;
            /** Format: date-time */
            created_at: string;
            created_by: string;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
        };
        /** CategoryCreate */
        CategoryCreate: {
            category: string;
            /** @default  */
            subcategory: string;
            /** @default  */
            sop: string;
            /** @default 1 */
            default_risk: number;
            /** @default true */
            active: boolean;
        };
        /** CategoryUpdate */
        CategoryUpdate: {
            category?: string;
            subcategory?: string;
            sop?: string;
            default_risk?: number;
            active?: boolean;
        };
        /** UserPreferenceOut */
        UserPreferenceOut: {
            username: string;
            theme: string;
            language: string;
            timezone: string;
            compact_mode: boolean;
            receive_eos_email: boolean;
            /** Format: date-time */
            updated_at: string;
        };
        /** UserPreferenceUpdate */
        UserPreferenceUpdate: {
            /** @default night */
            theme: string;
            /** @default en */
            language: string;
            /** @default America/New_York */
            timezone: string;
            /** @default false */
            compact_mode: boolean;
            /** @default false */
            receive_eos_email: boolean;
        };
        /** EmailSettingsOut */
        EmailSettingsOut: {
            id: number;
            enabled: boolean;
            smtp_host: string;
            smtp_port: number;
            security: string;
            smtp_username: string;
            sender_email: string;
            sender_name: string;
            report_recipients: string[];
            dispatch_recipients: string[];
            eos_recipients: string[];
            send_eos_on_submit: boolean;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
            /** @default Not configured */
            password_source: string;
        };
        /** EmailSettingsUpdate */
        EmailSettingsUpdate: {
            /** @default false */
            enabled: boolean;
            /** @default  */
            smtp_host: string;
            /** @default 587 */
            smtp_port: number;
            /** @default STARTTLS */
            security: string;
            /** @default  */
            smtp_username: string;
            /** @default  */
            sender_email: string;
            /** @default Y.M.I.R. FOLM */
            sender_name: string;
            /** @default [] */
            report_recipients: string[];
            /** @default [] */
            dispatch_recipients: string[];
            /** @default [] */
            eos_recipients: string[];
            /** @default false */
            send_eos_on_submit: boolean;
            /** @default null */
            smtp_password: string | null;
            /** @default false */
            clear_password: boolean;
        };
        /** EmailTestRequest */
        EmailTestRequest: {
            /** Format: email */
            recipient: string;
        };
        /** GenericEmailLogOut */
        GenericEmailLogOut: {
            record_type: string;
            record_id: string;
            /** Format: date-time */
            created_at: string;
            trigger_type: string;
            initiated_by: string;
            recipients: string[];
            subject: string;
            status: string;
            error: string;
            /** @default [] */
            attachment_names: string[];
        };
        /** SystemHealthOut */
        SystemHealthOut: {
            status: string;
            version: string;
            /** Format: date-time */
            generated_at: string;
            database: Record<string, never>;
            storage: Record<string, never>;
            backups: Record<string, never>;
            email: Record<string, never>;
            counts: Record<string, never>;
            /** @default [] */
            warnings: string[];
        };
        /** BackupOut */
        BackupOut: {
            filename: string;
            /** Format: date-time */
            created_at: string;
            size_bytes: number;
            includes_database: boolean;
            includes_storage: boolean;
        };
    };
    responses: never;
    parameters: never;
    requestBodies: never;
    headers: never;
    pathItems: never;
}
export type $defs = Record<string, never>;
export interface operations {
    get_health: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
        };
    };
    get_ready: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
        };
    };
    post_api_v1_auth_login: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["LoginRequest"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["TokenResponse"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_auth_token: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/x-www-form-urlencoded": components["schemas"]["PasswordGrantForm"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["TokenResponse"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_auth_me: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserOut"];
                };
            };
        };
    };
    get_api_v1_reports_export_csv: {
        parameters: {
            query?: {
                status?: string;
                site?: string;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_reports_report_id_export_format_name: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
                format_name: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
        };
    };
    get_api_v1_dispatch_escalations_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["DispatchEscalationSettingsOut"];
                };
            };
        };
    };
    put_api_v1_dispatch_escalations_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["DispatchEscalationSettingsUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["DispatchEscalationSettingsOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_end_of_shift_preview: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EndOfShiftPreviewRequest"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftPreviewOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_end_of_shift: {
        parameters: {
            query?: {
                status?: string;
                site?: string;
                dispatcher?: string;
                limit?: number;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_end_of_shift: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EndOfShiftCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_end_of_shift_report_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftDetailOut"];
                };
            };
        };
    };
    patch_api_v1_end_of_shift_report_id_review: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EndOfShiftReview"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftDetailOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_end_of_shift_report_id_email: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EndOfShiftDetailOut"];
                };
            };
        };
    };
    get_api_v1_end_of_shift_report_id_export_pdf: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
        };
    };
    get_api_v1_sites: {
        parameters: {
            query?: {
                include_inactive?: boolean;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["SiteOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_sites: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["SiteCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["SiteOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    patch_api_v1_sites_site_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                site_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["SiteUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["SiteOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_users: {
        parameters: {
            query?: {
                include_inactive?: boolean;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_users: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["UserCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    patch_api_v1_users_username: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                username: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["UserUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_users_username_reset_password: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                username: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["PasswordResetRequest"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_categories: {
        parameters: {
            query?: {
                include_inactive?: boolean;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["CategoryOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_categories: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["CategoryCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["CategoryOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    patch_api_v1_categories_category_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                category_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["CategoryUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["CategoryOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_preferences_me: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserPreferenceOut"];
                };
            };
        };
    };
    put_api_v1_preferences_me: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["UserPreferenceUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["UserPreferenceOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_email_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmailSettingsOut"];
                };
            };
        };
    };
    put_api_v1_email_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmailSettingsUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmailSettingsOut"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_email_test: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmailTestRequest"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_email_log: {
        parameters: {
            query?: {
                limit?: number;
                record_type?: string;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["GenericEmailLogOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    get_api_v1_system_health: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["SystemHealthOut"];
                };
            };
        };
    };
    get_api_v1_system_backups: {
        parameters: {
            query?: {
                limit?: number;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["BackupOut"][];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"];
                };
            };
        };
    };
    post_api_v1_system_backups: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["BackupOut"];
                };
            };
        };
    };
    get_api_v1_system_backups_filename: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                filename: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": unknown;
                };
            };
        };
    };
}
