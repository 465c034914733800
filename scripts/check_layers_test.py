"""Cases of scripts/check-layers: small source trees written for each case, and the
service's own tree."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent
CHECK = SCRIPTS / "check-layers"
SERVICE_SOURCES = SCRIPTS.parent / "apps/api/src"


def run(root):
    return subprocess.run(
        [sys.executable, str(CHECK), str(root)], capture_output=True, text=True, check=False
    )


class LayerTree(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = Path(self.folder.name)
        (self.root / "app").mkdir()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, *includes):
        file = self.root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text("".join(f'#include "{name}"\n' for name in includes) + "int x;\n")

    def test_includes_downwards_or_within_a_layer_pass(self):
        allowed = [
            ("app/text.cpp", "app/json.hpp"),
            ("app/config/settings.cpp", "app/platform/secure_random.hpp"),
            ("app/case_fold.cpp", "app/documents/unicode_text.hpp"),
            ("app/db/session.cpp", "app/config/settings.hpp"),
            ("app/models/user.cpp", "app/db/table.hpp"),
            ("app/security/roles.hpp", "app/schemas/role_words.hpp"),
            ("app/services/mobile/emergencies.cpp", "app/events/realtime_events.hpp"),
            ("app/http/route_context.cpp", "app/events/event_sink.hpp"),
            ("app/realtime/manager.hpp", "app/http/web_socket.hpp"),
            ("app/routers/gps.cpp", "app/realtime/manager.hpp"),
            ("app/application.cpp", "app/routers/routers.hpp"),
            ("app/probe_routes.cpp", "app/http/route.hpp"),
            ("tools/seed.cpp", "app/services/accounts/sample_data.hpp"),
            ("desktop_runner.cpp", "app/app_resources.hpp"),
        ]
        for source, included in allowed:
            self.write(source, included, "app/json.hpp")
        self.write("app/services/storage.cpp", "sqlite3.h", "support/test_app.hpp")
        result = run(self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_each_back_edge_is_named_with_its_file_line_and_include(self):
        cases = [
            ("app/http/route_context.cpp", "app/realtime/manager.hpp", "http may not include realtime"),
            ("app/services/gps/gps_service.cpp", "app/http/request.hpp", "services may not include http"),
            ("app/schemas/gps.cpp", "app/services/gps/gps_service.hpp", "schemas may not include services"),
            ("app/db/engine.cpp", "app/models/user.hpp", "db may not include models"),
            ("app/platform/out_of_space.cpp", "app/db/errors.hpp", "base may not include db"),
            ("app/settings.cpp", "app/application.hpp", "base may not include application"),
            ("app/documents/pdf_writer.cpp", "app/services/storage.hpp", "base may not include services"),
            ("app/routers/system.cpp", "app/probe_routes.hpp", "routers may not include application"),
        ]
        for source, included, complaint in cases:
            with self.subTest(source=source):
                self.write(source, "app/json.hpp", included)
                result = run(self.root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f'{source}:2: #include "{included}": {complaint}', result.stderr)
                (self.root / source).unlink()
        self.assertEqual(run(self.root).returncode, 0)

    def test_every_back_edge_of_a_tree_is_listed(self):
        self.write("app/db/session.cpp", "app/models/user.hpp", "app/services/audit.hpp")
        self.write("app/models/user.cpp", "app/db/table.hpp")
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(
            result.stderr.splitlines(),
            [
                'app/db/session.cpp:1: #include "app/models/user.hpp": db may not include models',
                'app/db/session.cpp:2: #include "app/services/audit.hpp": db may not include services',
                "check-layers: 2 include(s) against the layer order",
            ],
        )

    def test_a_folder_outside_the_order_fails_either_way(self):
        self.write("app/widgets/gauge.cpp", "app/json.hpp")
        self.write("app/services/audit.cpp", "app/widgets/gauge.hpp")
        result = run(self.root)
        self.assertEqual(result.returncode, 1)
        self.assertIn(
            'app/widgets/gauge.cpp:1: #include "app/json.hpp": '
            "a folder outside the layers may not include base",
            result.stderr,
        )
        self.assertIn(
            'app/services/audit.cpp:1: #include "app/widgets/gauge.hpp": '
            "services may not include a folder outside the layers",
            result.stderr,
        )

    def test_a_root_without_app_is_refused(self):
        result = run(self.root / "app")
        self.assertEqual(result.returncode, 2)
        self.assertIn("no app/ folder", result.stderr)


class ServiceTree(unittest.TestCase):
    def test_the_service_keeps_its_layers(self):
        result = run(SERVICE_SOURCES)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
