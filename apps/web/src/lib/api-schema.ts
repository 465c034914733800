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
    "/api/v1/dashboard/summary": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Counters of the whole operation
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dashboard_summary"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/reports": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List reports
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_reports"];
        put?: never;
        /**
         * File a report
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_reports"];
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
    "/api/v1/reports/{report_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * One report with its history
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_reports_report_id"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change a report
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher, staff; the others are refused once the record is found.
         */
        patch: operations["patch_api_v1_reports_report_id"];
        trace?: never;
    };
    "/api/v1/reports/{report_id}/follow-ups": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Add a follow-up
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher, staff; the others are refused once the record is found.
         */
        post: operations["post_api_v1_reports_report_id_follow_ups"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/reports/{report_id}/evidence": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Upload evidence files
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher, staff; the others are refused once the record is found.
         */
        post: operations["post_api_v1_reports_report_id_evidence"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/reports/{report_id}/evidence/{evidence_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * One evidence file
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_reports_report_id_evidence_evidence_id"];
        put?: never;
        post?: never;
        /**
         * Remove an evidence file
         * @description Roles: super-admin, admin, manager, supervisor; the others are refused once the record is found.
         */
        delete: operations["delete_api_v1_reports_report_id_evidence_evidence_id"];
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
    "/api/v1/dispatch": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List dispatch orders
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch"];
        put?: never;
        /**
         * Create a dispatch order
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_dispatch"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/export/csv": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Dispatch history as CSV
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_export_csv"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/escalations/summary": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Escalated active dispatch orders by level
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_escalations_summary"];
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
    "/api/v1/dispatch/assignment-check/{username}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Whether an officer can take an order without an override
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_dispatch_assignment_check_username"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/{dispatch_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * One dispatch order in detail
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_dispatch_id"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change a dispatch order's status, notes, details or assignee
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher, staff.
         */
        patch: operations["patch_api_v1_dispatch_dispatch_id"];
        trace?: never;
    };
    "/api/v1/dispatch/{dispatch_id}/audit": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Audit trail of a dispatch order
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_dispatch_id_audit"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/{dispatch_id}/email-deliveries": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Completion e-mails of a dispatch order
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_dispatch_dispatch_id_email_deliveries"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/dispatch/{dispatch_id}/acknowledge-escalation": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Acknowledge an overdue or critical dispatch order
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_dispatch_dispatch_id_acknowledge_escalation"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/gps": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Every officer's live location
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_gps"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/gps/me": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * My live location
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_gps_me"];
        /**
         * Report my live location
         * @description Any signed-in user.
         */
        put: operations["put_api_v1_gps_me"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/gps/history/{username}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * A user's location history
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_gps_history_username"];
        put?: never;
        post?: never;
        /**
         * Clear a user's location history
         * @description Roles: super-admin, admin, manager.
         */
        delete: operations["delete_api_v1_gps_history_username"];
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/gps/settings": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * GPS tracking settings
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_gps_settings"];
        /**
         * Replace the GPS settings
         * @description Roles: super-admin, admin, manager.
         */
        put: operations["put_api_v1_gps_settings"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/gps/summary": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Tracking state counters
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_gps_summary"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/officers/board": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Officer statuses with their live locations
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_officers_board"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/devices/register": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Register this device for pushes
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_mobile_devices_register"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/devices/me": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * My push devices
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_mobile_devices_me"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/devices/current": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        /**
         * Stop pushes to this device
         * @description Any signed-in user.
         */
        delete: operations["delete_api_v1_mobile_devices_current"];
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/devices/test": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Send a test push to my devices
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_mobile_devices_test"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos/active": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Open emergencies
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_mobile_sos_active"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos/{sos_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * An emergency
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_mobile_sos_sos_id"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Raise an SOS emergency
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_mobile_sos"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos/{sos_id}/acknowledge": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Acknowledge an emergency
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_mobile_sos_sos_id_acknowledge"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos/{sos_id}/resolve": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Resolve an emergency
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_mobile_sos_sos_id_resolve"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/mobile/sos/{sos_id}/cancel": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Cancel an emergency (the raiser or command)
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_mobile_sos_sos_id_cancel"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/posts": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List guard posts
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_posts"];
        put?: never;
        /**
         * Create a guard post
         * @description Roles: super-admin, admin, manager, supervisor.
         */
        post: operations["post_api_v1_posts"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/posts/{post_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        post?: never;
        /**
         * Deactivate a guard post
         * @description Roles: super-admin, admin, manager, supervisor.
         */
        delete: operations["delete_api_v1_posts_post_id"];
        options?: never;
        head?: never;
        /**
         * Change a guard post
         * @description Roles: super-admin, admin, manager, supervisor.
         */
        patch: operations["patch_api_v1_posts_post_id"];
        trace?: never;
    };
    "/api/v1/roster/settings": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Roster settings
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster_settings"];
        /**
         * Replace the roster settings
         * @description Roles: super-admin, admin, manager.
         */
        put: operations["put_api_v1_roster_settings"];
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/coverage": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Coverage of the active posts
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster_coverage"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/alerts": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Roster alert counters
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster_alerts"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/summary": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Roster day summary
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster_summary"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/export/csv": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Roster as CSV
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        get: operations["get_api_v1_roster_export_csv"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * List shifts
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster"];
        put?: never;
        /**
         * Schedule a shift
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_roster"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/bulk": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Schedule a shift for several officers
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_roster_bulk"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/copy-day": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Copy one day's roster to another date
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        post: operations["post_api_v1_roster_copy_day"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/{shift_id}": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * A shift with its audit trail
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_roster_shift_id"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        /**
         * Change a shift
         * @description Roles: super-admin, admin, manager, supervisor, dispatcher.
         */
        patch: operations["patch_api_v1_roster_shift_id"];
        trace?: never;
    };
    "/api/v1/roster/{shift_id}/confirm": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Confirm a shift
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_roster_shift_id_confirm"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/{shift_id}/check-in": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Check in to a shift
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_roster_shift_id_check_in"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/{shift_id}/check-out": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Check out of a shift
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_roster_shift_id_check_out"];
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/roster/{shift_id}/call-off": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        get?: never;
        put?: never;
        /**
         * Call off a shift
         * @description Any signed-in user.
         */
        post: operations["post_api_v1_roster_shift_id_call_off"];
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
    "/api/v1/operations/inbox": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * What needs attention now, scoped by role
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_operations_inbox"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/officers/status": {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        /**
         * Every officer status row
         * @description Any signed-in user.
         */
        get: operations["get_api_v1_officers_status"];
        put?: never;
        post?: never;
        delete?: never;
        options?: never;
        head?: never;
        patch?: never;
        trace?: never;
    };
    "/api/v1/officers/status/{username}": {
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
         * Set an officer's status by hand
         * @description Any signed-in user.
         */
        patch: operations["patch_api_v1_officers_status_username"];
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
        /** HTTPError */
        HTTPError: {
            detail: string;
        };
        /** HealthOut */
        HealthOut: {
            status: string;
            service: string;
            version: string;
        };
        /** ReadinessOut */
        ReadinessOut: {
            status: string;
            checks: components["schemas"]["ReadinessChecks"];
        };
        /** ReadinessChecks */
        ReadinessChecks: {
            database: string;
            evidence_storage: string;
        };
        /** LoginRequest */
        LoginRequest: {
            username: string;
            password: string;
        };
        /** HTTPValidationError */
        HTTPValidationError: {
            detail: {
                type: string;
                loc: unknown[];
                msg: string;
                input?: unknown;
                ctx?: Record<string, never>;
            }[];
        };
        /** TokenResponse */
        TokenResponse: {
            access_token: string;
            /** @default bearer */
            token_type: string;
        };
        /** PasswordGrantForm */
        PasswordGrantForm: {
            grant_type?: "password" | null;
            username: string;
            password: string;
        };
        /** UserOut */
        UserOut: {
            username: string;
            email: string;
            role: components["schemas"]["Role"] | string;
            active: boolean;
            must_reset_password: boolean;
            receive_eos_email: boolean;
        };
        /**
         * Role
         * @enum {string}
         */
        Role: "super-admin" | "admin" | "manager" | "supervisor" | "dispatcher" | "staff" | "client";
        /** DashboardSummary */
        DashboardSummary: {
            reports_total: number;
            reports_active: number;
            dispatch_active: number;
            dispatch_escalated: number;
            officers_on_duty: number;
            gps_live: number;
            shifts_active: number;
            roster_exceptions: number;
        };
        /** ReportOut */
        ReportOut: {
            report_id: string;
            occurred_at: string | null;
            /** Format: date-time */
            submitted_at: string;
            site: string;
            location_area: string;
            category: string;
            subcategory: string;
            sop: string;
            risk: number;
            comments: string;
            actions_taken: string;
            people_involved: string;
            notifications: string;
            external_reference: string;
            submitted_by: string;
            status: components["schemas"]["ReportStatus"] | string;
            assigned_to: string;
            due_date: string | null;
            follow_up_required: boolean;
            email_recipients: string[];
            image_names: string[];
            /** Format: date-time */
            last_updated: string;
        };
        /**
         * ReportStatus
         * @enum {string}
         */
        ReportStatus: "Open" | "Under Review" | "Monitoring" | "Resolved" | "Closed";
        /** ReportCreate */
        ReportCreate: {
            site: string;
            /** @default  */
            location_area: string;
            /** @default  */
            category: string;
            /** @default  */
            subcategory: string;
            /** @default  */
            sop: string;
            /** @default 1 */
            risk: number;
            comments: string;
            /** @default  */
            actions_taken: string;
            /** @default  */
            people_involved: string;
            /** @default  */
            notifications: string;
            /** @default  */
            external_reference: string;
            /** @default false */
            follow_up_required: boolean;
            /** @default  */
            assigned_to: string;
            /** @default null */
            due_date: string | null;
            /** @default [] */
            email_recipients: string[];
            /** @default null */
            occurred_at: string | null;
        };
        /** ReportDetailOut */
        ReportDetailOut: {
            report: components["schemas"]["ReportOut"];
            /** @default [] */
            evidence: components["schemas"]["EvidenceOut"][];
            /** @default [] */
            follow_ups: components["schemas"]["FollowUpOut"][];
            /** @default [] */
            audit: components["schemas"]["AuditEventOut"][];
            /** @default [] */
            email_deliveries: components["schemas"]["EmailDeliveryOut"][];
        };
        /** EvidenceOut */
        EvidenceOut: {
            id: number;
            report_id: string;
            storage_key: string;
            original_name: string;
            content_type: string;
            /** Format: date-time */
            uploaded_at: string;
        };
        /** FollowUpOut */
        FollowUpOut: {
            id: number;
            report_id: string;
            /** Format: date-time */
            created_at: string;
            created_by: string;
            entry_type: string;
            note: string;
            action_taken: string;
            status_from: string;
            status_to: string;
            assigned_from: string;
            assigned_to: string;
            due_date: string | null;
            follow_up_required: boolean;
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
        /** EmailDeliveryOut */
        EmailDeliveryOut: {
            id: number;
            report_id: string;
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
        /** ReportUpdate */
        ReportUpdate: {
            status?: components["schemas"]["ReportStatus"];
            assigned_to?: string;
            actions_taken?: string;
            follow_up_required?: boolean;
            due_date?: string | null;
            site?: string;
            location_area?: string;
            category?: string;
            subcategory?: string;
            sop?: string;
            risk?: number;
            comments?: string;
            people_involved?: string;
            notifications?: string;
            external_reference?: string;
            email_recipients?: string[];
            occurred_at?: string | null;
            /** @default  */
            review_note: string | null;
        };
        /** FollowUpCreate */
        FollowUpCreate: {
            /** @default  */
            note: string;
            /** @default  */
            action_taken: string;
            status?: components["schemas"]["ReportStatus"] | null;
            assigned_to?: string | null;
            due_date?: string | null;
            follow_up_required?: boolean | null;
        };
        /** EvidenceUpload */
        EvidenceUpload: {
            files: string[];
        };
        /** DispatchOut */
        DispatchOut: {
            dispatch_id: string;
            /** Format: date-time */
            created_at: string;
            priority: components["schemas"]["DispatchPriority"] | string;
            site: string;
            location_area: string;
            title: string;
            instructions: string;
            assigned_to: string;
            created_by: string;
            updated_by: string;
            status: components["schemas"]["DispatchStatus"] | string;
            acknowledged_at: string | null;
            en_route_at: string | null;
            on_scene_at: string | null;
            completed_at: string | null;
            cancelled_at: string | null;
            linked_report_id: string;
            email_recipients: string[];
            response_note: string;
            assignment_override_reason: string;
            escalation_level: components["schemas"]["EscalationLevel"] | string;
            escalation_reason: string;
            escalated_at: string | null;
            escalation_acknowledged_at: string | null;
            escalation_acknowledged_by: string;
            escalation_acknowledgement_note: string;
            /** Format: date-time */
            last_updated: string;
            /** @default Not active */
            escalation_timer: string;
            /** @default  */
            escalation_stage: string;
            /** @default 0 */
            elapsed_minutes: number;
            /** @default 0 */
            threshold_minutes: number;
            /** @default [] */
            allowed_next_statuses: (components["schemas"]["DispatchStatus"] | string)[];
        };
        /**
         * DispatchPriority
         * @enum {string}
         */
        DispatchPriority: "Routine" | "Priority" | "Urgent" | "Emergency";
        /**
         * DispatchStatus
         * @enum {string}
         */
        DispatchStatus: "New" | "Acknowledged" | "En Route" | "On Scene" | "Completed" | "Cancelled";
        /**
         * EscalationLevel
         * @enum {string}
         */
        EscalationLevel: "None" | "Watch" | "Overdue" | "Critical";
        /** DispatchEscalationSummary */
        DispatchEscalationSummary: {
            /** @default 0 */
            watch: number;
            /** @default 0 */
            overdue: number;
            /** @default 0 */
            critical: number;
            /** @default 0 */
            total: number;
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
        /** DispatchAssignmentCheckOut */
        DispatchAssignmentCheckOut: {
            username: string;
            available_without_override: boolean;
            /** @default [] */
            issues: string[];
        };
        /** DispatchCreate */
        DispatchCreate: {
            /** @default Routine */
            priority: components["schemas"]["DispatchPriority"];
            site: string;
            /** @default  */
            location_area: string;
            title: string;
            /** @default  */
            instructions: string;
            assigned_to: string;
            /** @default  */
            linked_report_id: string;
            /** @default [] */
            email_recipients: string[];
            /** @default  */
            assignment_override_reason: string;
        };
        /** DispatchDetailOut */
        DispatchDetailOut: {
            order: components["schemas"]["DispatchOut"];
            /** @default [] */
            audit: components["schemas"]["AuditEventOut"][];
            /** @default [] */
            email_deliveries: components["schemas"]["DispatchEmailDeliveryOut"][];
            /** @default null */
            assigned_officer: Record<string, never> | null;
            /** @default [] */
            assignment_issues: string[];
        };
        /** DispatchEmailDeliveryOut */
        DispatchEmailDeliveryOut: {
            id: number;
            dispatch_id: string;
            /** Format: date-time */
            created_at: string;
            trigger_type: string;
            initiated_by: string;
            recipients: string[];
            subject: string;
            status: string;
            error: string;
        };
        /** DispatchEscalationAcknowledge */
        DispatchEscalationAcknowledge: {
            /** @default  */
            note: string;
        };
        /** DispatchUpdate */
        DispatchUpdate: {
            status?: components["schemas"]["DispatchStatus"] | null;
            assigned_to?: string | null;
            priority?: components["schemas"]["DispatchPriority"] | null;
            site?: string | null;
            location_area?: string | null;
            title?: string | null;
            instructions?: string | null;
            response_note?: string | null;
            linked_report_id?: string | null;
            email_recipients?: string[] | null;
            assignment_override_reason?: string | null;
        };
        /** GPSOut */
        GPSOut: {
            username: string;
            /** @default null */
            latitude: number | null;
            /** @default null */
            longitude: number | null;
            /** @default null */
            accuracy_meters: number | null;
            /** @default null */
            altitude_meters: number | null;
            /** @default null */
            speed_mps: number | null;
            /** @default null */
            heading_degrees: number | null;
            /** @default null */
            captured_at: string | null;
            /** Format: date-time */
            received_at: string;
            sharing_enabled: boolean;
            device_state: string;
            state: components["schemas"]["GPSState"] | string;
            error_message: string;
            site: string;
            officer_status: string;
            /** @default  */
            post_assignment: string;
            current_dispatch_id: string;
            /** @default Browser */
            source: string;
            /** @default 0 */
            age_seconds: number;
            /** @default null */
            distance_from_site_m: number | null;
            /** @default false */
            outside_geofence: boolean;
            /** @default null */
            site_latitude: number | null;
            /** @default null */
            site_longitude: number | null;
            /** @default null */
            geofence_radius_m: number | null;
        };
        /**
         * GPSState
         * @enum {string}
         */
        GPSState: "Live" | "Stale" | "Lost" | "Waiting" | "Not Sharing" | "Unavailable" | "Permission Denied" | "Off Duty";
        /** GPSUpdate */
        GPSUpdate: {
            /** @default null */
            latitude: number | null;
            /** @default null */
            longitude: number | null;
            /** @default null */
            accuracy_meters: number | null;
            /** @default null */
            altitude_meters: number | null;
            /** @default null */
            speed_mps: number | null;
            /** @default null */
            heading_degrees: number | null;
            /** @default null */
            captured_at: string | null;
            /** @default true */
            sharing_enabled: boolean;
            /** @default Active */
            device_state: string;
            /** @default  */
            error_message: string;
            /** @default Browser */
            source: string;
        };
        /** GPSHistoryOut */
        GPSHistoryOut: {
            id: number;
            username: string;
            latitude: number;
            longitude: number;
            accuracy_meters: number | null;
            altitude_meters: number | null;
            speed_mps: number | null;
            heading_degrees: number | null;
            captured_at: string | null;
            /** Format: date-time */
            received_at: string;
            site: string;
            officer_status: string;
            current_dispatch_id: string;
            source: string;
        };
        /** GPSSettingsOut */
        GPSSettingsOut: {
            id: number;
            enabled: boolean;
            update_interval_seconds: number;
            stale_after_seconds: number;
            critical_after_seconds: number;
            history_retention_days: number;
            show_accuracy_circles: boolean;
            default_map_style: string;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
        };
        /** GPSSettingsUpdate */
        GPSSettingsUpdate: {
            enabled: boolean;
            update_interval_seconds: number;
            stale_after_seconds: number;
            critical_after_seconds: number;
            history_retention_days: number;
            /** @default true */
            show_accuracy_circles: boolean;
            /** @default satellite */
            default_map_style: components["schemas"]["MapStyle"];
        };
        /**
         * MapStyle
         * @enum {string}
         */
        MapStyle: "satellite" | "street";
        /** GPSSummary */
        GPSSummary: {
            /** @default 0 */
            total: number;
            /** @default 0 */
            live: number;
            /** @default 0 */
            stale: number;
            /** @default 0 */
            lost: number;
            /** @default 0 */
            not_sharing: number;
            /** @default 0 */
            outside_geofence: number;
            /** @default 0 */
            attention: number;
        };
        /** OfficerBoardOut */
        OfficerBoardOut: {
            username: string;
            status: string;
            site: string;
            post_assignment: string;
            current_dispatch_id: string;
            note: string;
            /** Format: date-time */
            last_updated: string;
            /** @default null */
            gps: components["schemas"]["GPSOut"] | null;
        };
        /** PushDeviceCreate */
        PushDeviceCreate: {
            expo_push_token: string;
            /** @default ios */
            platform: string;
            /** @default iPhone */
            device_name: string;
            /** @default  */
            app_version: string;
        };
        /** PushDeviceOut */
        PushDeviceOut: {
            id: number;
            username: string;
            expo_push_token: string;
            platform: string;
            device_name: string;
            app_version: string;
            active: boolean;
            /** Format: date-time */
            created_at: string;
            /** Format: date-time */
            last_seen_at: string;
        };
        /** EmergencyOut */
        EmergencyOut: {
            sos_id: string;
            username: string;
            /** Format: date-time */
            created_at: string;
            status: components["schemas"]["EmergencyStatus"] | string;
            latitude: number | null;
            longitude: number | null;
            accuracy_meters: number | null;
            site: string;
            post_assignment: string;
            current_dispatch_id: string;
            note: string;
            acknowledged_by: string;
            acknowledged_at: string | null;
            resolved_by: string;
            resolved_at: string | null;
            /** Format: date-time */
            last_updated: string;
        };
        /**
         * EmergencyStatus
         * @enum {string}
         */
        EmergencyStatus: "Active" | "Acknowledged" | "Resolved" | "Cancelled";
        /** EmergencyCreate */
        EmergencyCreate: {
            /** @default null */
            latitude: number | null;
            /** @default null */
            longitude: number | null;
            /** @default null */
            accuracy_meters: number | null;
            /** @default  */
            note: string;
        };
        /** EmergencyAction */
        EmergencyAction: {
            /** @default  */
            note: string;
        };
        /** PostOut */
        PostOut: {
            post_id: string;
            site: string;
            post_name: string;
            description: string;
            minimum_staff: number;
            critical_post: boolean;
            default_start: string;
            default_end: string;
            active: boolean;
            /** Format: date-time */
            created_at: string;
            created_by: string;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
        };
        /** PostCreate */
        PostCreate: {
            site: string;
            post_name: string;
            /** @default  */
            description: string;
            /** @default 1 */
            minimum_staff: number;
            /** @default false */
            critical_post: boolean;
            /** @default 08:00 */
            default_start: string;
            /** @default 16:00 */
            default_end: string;
        };
        /** PostUpdate */
        PostUpdate: {
            site?: string;
            post_name?: string;
            description?: string;
            minimum_staff?: number;
            critical_post?: boolean;
            default_start?: string;
            default_end?: string;
            active?: boolean;
        };
        /** RosterSettingsOut */
        RosterSettingsOut: {
            id: number;
            early_check_in_minutes: number;
            late_grace_minutes: number;
            upcoming_confirmation_hours: number;
            /** Format: date-time */
            updated_at: string;
            updated_by: string;
        };
        /** RosterSettingsUpdate */
        RosterSettingsUpdate: {
            early_check_in_minutes: number;
            late_grace_minutes: number;
            upcoming_confirmation_hours: number;
        };
        /** RosterCoverageOut */
        RosterCoverageOut: {
            post_id: string;
            site: string;
            post_name: string;
            critical_post: boolean;
            window: string;
            /** Format: date-time */
            window_start: string;
            /** Format: date-time */
            window_end: string;
            active_now: boolean;
            minimum_staff: number;
            scheduled_now: number;
            checked_in_now: number;
            late_now: number;
            vacant_positions: number;
            /** @default [] */
            officers: string[];
            /** @default [] */
            scheduled_officers: string[];
        };
        /** RosterAlertSummary */
        RosterAlertSummary: {
            /** @default 0 */
            vacancies: number;
            /** @default 0 */
            late: number;
            /** @default 0 */
            call_offs: number;
            /** @default 0 */
            no_shows: number;
            /** @default 0 */
            unconfirmed: number;
            /** @default 0 */
            total: number;
        };
        /** RosterSummary */
        RosterSummary: {
            /** @default 0 */
            assignments: number;
            /** @default 0 */
            scheduled: number;
            /** @default 0 */
            confirmed: number;
            /** @default 0 */
            checked_in: number;
            /** @default 0 */
            completed: number;
            /** @default 0 */
            call_offs: number;
            /** @default 0 */
            no_shows: number;
            /** @default 0 */
            cancelled: number;
            /** @default 0 */
            late: number;
        };
        /** ShiftOut */
        ShiftOut: {
            shift_id: string;
            /** Format: date-time */
            start_at: string;
            /** Format: date-time */
            end_at: string;
            username: string;
            site: string;
            post_id: string;
            post_name: string;
            shift_role: string;
            status: components["schemas"]["ShiftStatus"] | string;
            confirmation_at: string | null;
            check_in_at: string | null;
            check_out_at: string | null;
            note: string;
            replacement_for: string;
            call_off_reason: string;
            /** Format: date-time */
            created_at: string;
            created_by: string;
            /** Format: date-time */
            last_updated: string;
            updated_by: string;
            roster_state: string;
            is_late: boolean;
            is_active_now: boolean;
            minutes_to_start: number;
            can_confirm: boolean;
            can_check_in: boolean;
            can_check_out: boolean;
            can_call_off: boolean;
        };
        /**
         * ShiftStatus
         * @enum {string}
         */
        ShiftStatus: "Scheduled" | "Confirmed" | "Checked In" | "Completed" | "Call-Off" | "No Show" | "Cancelled";
        /** ShiftCreate */
        ShiftCreate: {
            /** Format: date-time */
            start_at: string;
            /** Format: date-time */
            end_at: string;
            username: string;
            site: string;
            /** @default  */
            post_id: string;
            /** @default  */
            post_name: string;
            /** @default Security Officer */
            shift_role: string;
            /** @default  */
            note: string;
            /** @default  */
            replacement_for: string;
        };
        /** ShiftBulkCreate */
        ShiftBulkCreate: {
            /** Format: date-time */
            start_at: string;
            /** Format: date-time */
            end_at: string;
            usernames: string[];
            site: string;
            /** @default  */
            post_id: string;
            /** @default  */
            post_name: string;
            /** @default Security Officer */
            shift_role: string;
            /** @default  */
            note: string;
            /** @default  */
            replacement_for: string;
        };
        /** RosterCopyDay */
        RosterCopyDay: {
            /** Format: date */
            source_date: string;
            /** Format: date */
            target_date: string;
            /** @default  */
            site: string;
        };
        /** ShiftDetailOut */
        ShiftDetailOut: {
            shift: components["schemas"]["ShiftOut"];
            /** @default [] */
            audit: components["schemas"]["AuditEventOut"][];
        };
        /** ShiftCommandUpdate */
        ShiftCommandUpdate: {
            username?: string;
            site?: string;
            post_id?: string;
            post_name?: string;
            shift_role?: string;
            /** Format: date-time */
            start_at?: string;
            /** Format: date-time */
            end_at?: string;
            status?: components["schemas"]["ShiftStatus"];
            note?: string;
            replacement_for?: string;
            /** @default false */
            override_active_dispatch: boolean;
        };
        /** RosterAction */
        RosterAction: {
            /** @default  */
            note: string;
            /** @default false */
            override_active_dispatch: boolean;
        };
        /** RosterCallOff */
        RosterCallOff: {
            note: string;
            /** @default false */
            override_active_dispatch: boolean;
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
            status: components["schemas"]["EndOfShiftStatus"] | string;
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
        /**
         * EndOfShiftStatus
         * @enum {string}
         */
        EndOfShiftStatus: "Submitted" | "Reviewed" | "Returned";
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
            status: components["schemas"]["EndOfShiftStatus"];
            /** @default  */
            review_notes: string;
        };
        /** OperationsInboxOut */
        OperationsInboxOut: {
            counts: components["schemas"]["InboxCounts"];
            /** @default [] */
            items: components["schemas"]["InboxItem"][];
            /** Format: date-time */
            generated_at: string;
        };
        /** InboxCounts */
        InboxCounts: {
            /** @default 0 */
            total: number;
            /** @default 0 */
            new_dispatch: number;
            /** @default 0 */
            active_dispatch: number;
            /** @default 0 */
            escalated_dispatch: number;
            /** @default 0 */
            active_follow_up: number;
            /** @default 0 */
            overdue_reports: number;
            /** @default 0 */
            roster_alerts: number;
            /** @default 0 */
            gps_alerts: number;
        };
        /** InboxItem */
        InboxItem: {
            kind: string;
            severity: string;
            title: string;
            /** @default  */
            description: string;
            /** @default  */
            entity_id: string;
            /** @default / */
            route: string;
            /** @default null */
            occurred_at: string | null;
            /** @default  */
            status: string;
            /** @default  */
            site: string;
        };
        /** OfficerStatusOut */
        OfficerStatusOut: {
            username: string;
            status: string;
            site: string;
            post_assignment: string;
            current_dispatch_id: string;
            note: string;
            /** Format: date-time */
            last_updated: string;
        };
        /** OfficerStatusUpdate */
        OfficerStatusUpdate: {
            status: string;
            /** @default  */
            site: string;
            /** @default  */
            post_assignment: string;
            /** @default  */
            note: string;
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
            role: components["schemas"]["Role"];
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
            role?: components["schemas"]["Role"];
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
            /**
             * @default night
             * @enum {string}
             */
            theme: "night" | "day" | "system";
            /**
             * @default en
             * @enum {string}
             */
            language: "en" | "es" | "fr" | "de" | "it";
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
            /**
             * @default STARTTLS
             * @enum {string}
             */
            security: "STARTTLS" | "SSL" | "None";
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
                    "application/json": components["schemas"]["HealthOut"];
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
                    "application/json": components["schemas"]["ReadinessOut"];
                };
            };
            /** @description Not available right now */
            503: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": {
                        detail: components["schemas"]["ReadinessOut"];
                    };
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not available right now */
            503: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not available right now */
            503: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dashboard_summary: {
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
                    "application/json": components["schemas"]["DashboardSummary"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_reports: {
        parameters: {
            query?: {
                status?: string;
                site?: string;
                assigned_to?: string;
                search?: string;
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
                    "application/json": components["schemas"]["ReportOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_reports: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["ReportCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ReportOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
                    "text/csv; charset=utf-8": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_reports_report_id: {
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
                    "application/json": components["schemas"]["ReportDetailOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_reports_report_id: {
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
                "application/json": components["schemas"]["ReportUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ReportOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_reports_report_id_follow_ups: {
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
                "application/json": components["schemas"]["FollowUpCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["FollowUpOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_reports_report_id_evidence: {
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
                "multipart/form-data": components["schemas"]["EvidenceUpload"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EvidenceOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description An uploaded file is too large */
            413: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description An uploaded file is of a refused type */
            415: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_reports_report_id_evidence_evidence_id: {
        parameters: {
            query?: {
                inline?: boolean;
            };
            header?: never;
            path: {
                report_id: string;
                evidence_id: number;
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
                    "application/octet-stream": string;
                    "text/csv; charset=utf-8": string;
                    "application/msword": string;
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document": string;
                    "image/jpeg": string;
                    "application/pdf": string;
                    "image/png": string;
                    "text/plain; charset=utf-8": string;
                    "image/webp": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    delete_api_v1_reports_report_id_evidence_evidence_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                report_id: string;
                evidence_id: number;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            204: {
                headers: {
                    [name: string]: unknown;
                };
                content?: never;
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
                    "application/pdf": string;
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not available right now */
            503: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dispatch: {
        parameters: {
            query?: {
                active_only?: boolean;
                status?: string;
                site?: string;
                assigned_to?: string;
                search?: string;
                escalated_only?: boolean;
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
                    "application/json": components["schemas"]["DispatchOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_dispatch: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["DispatchCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["DispatchOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dispatch_export_csv: {
        parameters: {
            query?: {
                active_only?: boolean;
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
                    "text/csv; charset=utf-8": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_dispatch_escalations_summary: {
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
                    "application/json": components["schemas"]["DispatchEscalationSummary"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_dispatch_assignment_check_username: {
        parameters: {
            query?: {
                excluding_dispatch_id?: string;
            };
            header?: never;
            path: {
                username: string;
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
                    "application/json": components["schemas"]["DispatchAssignmentCheckOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dispatch_dispatch_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                dispatch_id: string;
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
                    "application/json": components["schemas"]["DispatchDetailOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_dispatch_dispatch_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                dispatch_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["DispatchUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["DispatchOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dispatch_dispatch_id_audit: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                dispatch_id: string;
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
                    "application/json": components["schemas"]["AuditEventOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_dispatch_dispatch_id_email_deliveries: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                dispatch_id: string;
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
                    "application/json": components["schemas"]["DispatchEmailDeliveryOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_dispatch_dispatch_id_acknowledge_escalation: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                dispatch_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["DispatchEscalationAcknowledge"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["DispatchDetailOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_gps: {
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
                    "application/json": components["schemas"]["GPSOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_gps_me: {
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
                    "application/json": components["schemas"]["GPSOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    put_api_v1_gps_me: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["GPSUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["GPSOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_gps_history_username: {
        parameters: {
            query?: {
                hours?: number;
                limit?: number;
            };
            header?: never;
            path: {
                username: string;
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
                    "application/json": components["schemas"]["GPSHistoryOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    delete_api_v1_gps_history_username: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                username: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            204: {
                headers: {
                    [name: string]: unknown;
                };
                content?: never;
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_gps_settings: {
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
                    "application/json": components["schemas"]["GPSSettingsOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    put_api_v1_gps_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["GPSSettingsUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["GPSSettingsOut"];
                };
            };
            /** @description The settings contradict each other */
            400: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_gps_summary: {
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
                    "application/json": components["schemas"]["GPSSummary"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_officers_board: {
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
                    "application/json": components["schemas"]["OfficerBoardOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_mobile_devices_register: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["PushDeviceCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["PushDeviceOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_mobile_devices_me: {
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
                    "application/json": components["schemas"]["PushDeviceOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    delete_api_v1_mobile_devices_current: {
        parameters: {
            query: {
                token: string;
            };
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            204: {
                headers: {
                    [name: string]: unknown;
                };
                content?: never;
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_mobile_devices_test: {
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_mobile_sos_active: {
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
                    "application/json": components["schemas"]["EmergencyOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_mobile_sos_sos_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                sos_id: string;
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
                    "application/json": components["schemas"]["EmergencyOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_mobile_sos: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmergencyCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmergencyOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_mobile_sos_sos_id_acknowledge: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                sos_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmergencyAction"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmergencyOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_mobile_sos_sos_id_resolve: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                sos_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmergencyAction"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmergencyOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_mobile_sos_sos_id_cancel: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                sos_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["EmergencyAction"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["EmergencyOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_posts: {
        parameters: {
            query?: {
                include_inactive?: boolean;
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
                    "application/json": components["schemas"]["PostOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    post_api_v1_posts: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["PostCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["PostOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    delete_api_v1_posts_post_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                post_id: string;
            };
            cookie?: never;
        };
        requestBody?: never;
        responses: {
            /** @description Successful Response */
            204: {
                headers: {
                    [name: string]: unknown;
                };
                content?: never;
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_posts_post_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                post_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["PostUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["PostOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_roster_settings: {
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
                    "application/json": components["schemas"]["RosterSettingsOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    put_api_v1_roster_settings: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["RosterSettingsUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["RosterSettingsOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_roster_coverage: {
        parameters: {
            query?: {
                at?: string;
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
                    "application/json": components["schemas"]["RosterCoverageOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_roster_alerts: {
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
                    "application/json": components["schemas"]["RosterAlertSummary"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_roster_summary: {
        parameters: {
            query?: {
                start?: string;
                end?: string;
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
                    "application/json": components["schemas"]["RosterSummary"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_roster_export_csv: {
        parameters: {
            query?: {
                start?: string;
                end?: string;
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
                    "text/csv; charset=utf-8": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
    get_api_v1_roster: {
        parameters: {
            query?: {
                username?: string;
                site?: string;
                status?: string;
                start?: string;
                end?: string;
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
                    "application/json": components["schemas"]["ShiftOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["ShiftCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_bulk: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["ShiftBulkCreate"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_copy_day: {
        parameters: {
            query?: never;
            header?: never;
            path?: never;
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["RosterCopyDay"];
            };
        };
        responses: {
            /** @description Successful Response */
            201: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_roster_shift_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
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
                    "application/json": components["schemas"]["ShiftDetailOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_roster_shift_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["ShiftCommandUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_shift_id_confirm: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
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
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_shift_id_check_in: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
            };
            cookie?: never;
        };
        requestBody?: {
            content: {
                "application/json": components["schemas"]["RosterAction"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_shift_id_check_out: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["RosterAction"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    post_api_v1_roster_shift_id_call_off: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                shift_id: string;
            };
            cookie?: never;
        };
        requestBody: {
            content: {
                "application/json": components["schemas"]["RosterCallOff"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["ShiftOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
                    "application/pdf": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not available right now */
            503: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_operations_inbox: {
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
                    "application/json": components["schemas"]["OperationsInboxOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    get_api_v1_officers_status: {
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
                    "application/json": components["schemas"]["OfficerStatusOut"][];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_officers_status_username: {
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
                "application/json": components["schemas"]["OfficerStatusUpdate"];
            };
        };
        responses: {
            /** @description Successful Response */
            200: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["OfficerStatusOut"];
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_sites_site_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                site_id: number;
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
                };
            };
        };
    };
    patch_api_v1_categories_category_id: {
        parameters: {
            query?: never;
            header?: never;
            path: {
                category_id: number;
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Conflicts with the records as they stand */
            409: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Validation Error */
            422: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPValidationError"] | components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The operation failed */
            500: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not supported by this installation */
            501: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The operation timed out */
            504: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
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
                    "application/zip": string;
                };
            };
            /** @description Not signed in, or the sign-in is not valid */
            401: {
                headers: {
                    /** @description Bearer */
                    "WWW-Authenticate"?: "Bearer";
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description The signed-in user may not do this */
            403: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
            /** @description Not found */
            404: {
                headers: {
                    [name: string]: unknown;
                };
                content: {
                    "application/json": components["schemas"]["HTTPError"];
                };
            };
        };
    };
}
type FlattenedDeepRequired<T> = {
    [K in keyof T]-?: FlattenedDeepRequired<T[K] extends unknown[] | undefined | null ? Extract<T[K], unknown[]>[number] : T[K]>;
};
type ReadonlyArray<T> = [
    Exclude<T, undefined>
] extends [
    unknown[]
] ? Readonly<Exclude<T, undefined>> : Readonly<Exclude<T, undefined>[]>;
export const passwordGrantFormGrant_typeAnyOf0Values: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["PasswordGrantForm"]["grant_type"]> = ["password"];
export const roleValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["Role"]> = ["super-admin", "admin", "manager", "supervisor", "dispatcher", "staff", "client"];
export const reportStatusValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["ReportStatus"]> = ["Open", "Under Review", "Monitoring", "Resolved", "Closed"];
export const dispatchPriorityValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["DispatchPriority"]> = ["Routine", "Priority", "Urgent", "Emergency"];
export const dispatchStatusValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["DispatchStatus"]> = ["New", "Acknowledged", "En Route", "On Scene", "Completed", "Cancelled"];
export const escalationLevelValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["EscalationLevel"]> = ["None", "Watch", "Overdue", "Critical"];
export const gPSStateValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["GPSState"]> = ["Live", "Stale", "Lost", "Waiting", "Not Sharing", "Unavailable", "Permission Denied", "Off Duty"];
export const mapStyleValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["MapStyle"]> = ["satellite", "street"];
export const emergencyStatusValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["EmergencyStatus"]> = ["Active", "Acknowledged", "Resolved", "Cancelled"];
export const shiftStatusValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["ShiftStatus"]> = ["Scheduled", "Confirmed", "Checked In", "Completed", "Call-Off", "No Show", "Cancelled"];
export const endOfShiftStatusValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["EndOfShiftStatus"]> = ["Submitted", "Reviewed", "Returned"];
export const userPreferenceUpdateThemeValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["UserPreferenceUpdate"]["theme"]> = ["night", "day", "system"];
export const userPreferenceUpdateLanguageValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["UserPreferenceUpdate"]["language"]> = ["en", "es", "fr", "de", "it"];
export const emailSettingsUpdateSecurityValues: ReadonlyArray<FlattenedDeepRequired<components>["schemas"]["EmailSettingsUpdate"]["security"]> = ["STARTTLS", "SSL", "None"];
