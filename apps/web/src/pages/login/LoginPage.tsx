import { useRef, useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
import { TOKEN_KEY, getApiBase } from "../../lib/api";
import type { LoginRequest, TokenResponse } from "../../lib/records";

export const SIGN_IN_TEXTS = {
  invalid: "Invalid username or password.",
  notFound: "The sign-in service was not found on the configured server. Check the desktop connection settings.",
  incomplete: "The operations server returned an incomplete sign-in response. Contact an administrator.",
  unreachable: "Unable to reach the operations server. Check the desktop connection and try again.",
} as const;

/** The sentence shown for a refused sign-in answered with `status`. */
export function signInErrorText(status: number): string {
  if (status === 401) return SIGN_IN_TEXTS.invalid;
  if (status === 404) return SIGN_IN_TEXTS.notFound;
  if (status >= 500)
    return `The operations server returned an error (${status}). Try again or contact an administrator.`;
  return `Sign in failed (${status}). Check your account and try again.`;
}

export default function LoginPage() {
  const navigate = useNavigate();
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  // State updates arrive a render late; a second submit in the same moment must see busy too.
  const sending = useRef(false);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (sending.current) return;
    sending.current = true;
    setError("");
    setBusy(true);
    const fields = new FormData(event.currentTarget);
    const login: LoginRequest = {
      username: String(fields.get("username") ?? "").trim(),
      password: String(fields.get("password") ?? ""),
    };
    try {
      const answer = await fetch(`${getApiBase()}/auth/login`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        cache: "no-store",
        body: JSON.stringify(login),
      });
      if (!answer.ok) {
        setError(signInErrorText(answer.status));
        return;
      }
      const token = ((await answer.json()) as Partial<TokenResponse> | null)?.access_token;
      if (typeof token !== "string" || token === "") {
        setError(SIGN_IN_TEXTS.incomplete);
        return;
      }
      window.localStorage.setItem(TOKEN_KEY, token);
      navigate("/", { replace: true });
    } catch {
      setError(SIGN_IN_TEXTS.unreachable);
    } finally {
      sending.current = false;
      setBusy(false);
    }
  };

  return (
    <main className="login">
      <form onSubmit={(event) => void submit(event)} aria-labelledby="login-heading">
        <div className="brand">
          <span className="brand-mark" aria-hidden="true">
            Y
          </span>
          <span>
            <strong>Y.M.I.R.</strong>
            <small>FOLM LOCAL OPERATIONS</small>
          </span>
        </div>
        <h1 id="login-heading">Secure sign in</h1>
        <p>Customer-owned local hub access for dispatchers and mobile personnel.</p>
        {error ? (
          <div className="error" role="status" aria-live="polite">
            {error}
          </div>
        ) : null}
        <input
          name="username"
          type="text"
          defaultValue="admin"
          autoComplete="username"
          autoCapitalize="none"
          spellCheck={false}
          placeholder="Username"
          aria-label="Username"
          required
        />
        <input
          name="password"
          type="password"
          autoComplete="current-password"
          placeholder="Password"
          aria-label="Password"
          required
        />
        <button type="submit" className="primary" disabled={busy}>
          {busy ? "Signing in…" : "Sign in"}
        </button>
      </form>
    </main>
  );
}
