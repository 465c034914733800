import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router-dom";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_API_BASE, TOKEN_KEY, setApiEndpoints } from "../../lib/api";
import { fakeService } from "../../testing/fakeService";
import LoginPage from "./LoginPage";

function renderLogin() {
  render(
    <MemoryRouter initialEntries={["/login"]}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/" element={<p>Framed start</p>} />
      </Routes>
    </MemoryRouter>,
  );
}

// Every request takes `answer`; the stub in fetch's place is returned.
function stubLogin(answer: () => Promise<Response>) {
  const service = fakeService({}, { token: null });
  service.on(/^/, answer);
  return service.fetch;
}

const field = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const passwordField = () => screen.getByPlaceholderText("Password") as HTMLInputElement;
const submitButton = () => screen.getByRole("button") as HTMLButtonElement;

async function signIn(username: string, password: string) {
  fireEvent.change(field("Username"), { target: { value: username } });
  fireEvent.change(passwordField(), { target: { value: password } });
  await act(async () => {
    fireEvent.click(submitButton());
  });
}

beforeEach(() => {
  window.localStorage.clear();
  setApiEndpoints(DEFAULT_API_BASE);
});

afterEach(() => setApiEndpoints(DEFAULT_API_BASE));

describe("LoginPage", () => {
  it("starts with the texts, the first-run user name and an empty password", () => {
    renderLogin();
    expect(screen.getByRole("heading", { name: "Secure sign in" })).toBeTruthy();
    expect(screen.getByText("Customer-owned local hub access for dispatchers and mobile personnel.")).toBeTruthy();
    expect(field("Username").value).toBe("admin");
    expect(field("Username").autocomplete).toBe("username");
    expect(passwordField().value).toBe("");
    expect(passwordField().type).toBe("password");
    expect(passwordField().autocomplete).toBe("current-password");
    expect(submitButton().textContent).toBe("Sign in");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("sends the trimmed name and the password as typed, stores the token and opens the start page", async () => {
    setApiEndpoints("https://hub.example.test/api/v1");
    const fetchMock = stubLogin(async () => new Response('{"access_token":"jwt.token","token_type":"bearer"}'));
    renderLogin();
    await signIn("  dispatcher  ", "  pass word ");
    expect(fetchMock).toHaveBeenCalledExactlyOnceWith("https://hub.example.test/api/v1/auth/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      cache: "no-store",
      body: JSON.stringify({ username: "dispatcher", password: "  pass word " }),
    });
    expect(window.localStorage.getItem(TOKEN_KEY)).toBe("jwt.token");
    expect(screen.getByText("Framed start")).toBeTruthy();
  });

  it.each([
    [401, "Invalid username or password."],
    [404, "The sign-in service was not found on the configured server. Check the desktop connection settings."],
    [403, "Sign in failed (403). Check your account and try again."],
    [422, "Sign in failed (422). Check your account and try again."],
    [429, "Sign in failed (429). Check your account and try again."],
    [500, "The operations server returned an error (500). Try again or contact an administrator."],
    [502, "The operations server returned an error (502). Try again or contact an administrator."],
  ])("answers %i with its sentence and keeps the password", async (status, text) => {
    stubLogin(async () => new Response('{"detail":"Invalid username or password"}', { status }));
    renderLogin();
    await signIn("admin", "wrong");
    expect(screen.getByRole("status").textContent).toBe(text);
    expect(passwordField().value).toBe("wrong");
    expect(submitButton().disabled).toBe(false);
    expect(window.localStorage.getItem(TOKEN_KEY)).toBeNull();
  });

  it.each([
    [
      "a network failure",
      async () => Promise.reject(new TypeError("Failed to fetch")),
      "Unable to reach the operations server. Check the desktop connection and try again.",
    ],
    [
      "an answer that is not JSON",
      async () => new Response("<html>"),
      "Unable to reach the operations server. Check the desktop connection and try again.",
    ],
    [
      "an answer without a token",
      async () => new Response('{"token_type":"bearer"}'),
      "The operations server returned an incomplete sign-in response. Contact an administrator.",
    ],
    [
      "an empty token",
      async () => new Response('{"access_token":""}'),
      "The operations server returned an incomplete sign-in response. Contact an administrator.",
    ],
  ])("shows its sentence for %s and stays usable", async (_case, answer, text) => {
    stubLogin(answer);
    renderLogin();
    await signIn("admin", "secret");
    expect(screen.getByRole("status").textContent).toBe(text);
    expect(submitButton().disabled).toBe(false);
    expect(screen.queryByText("Framed start")).toBeNull();
  });

  it("sends nothing for a second submit while the first runs, and clears the old error", async () => {
    let finish!: (answer: Response) => void;
    const fetchMock = stubLogin(() => new Promise((resolve) => (finish = resolve)));
    renderLogin();
    fireEvent.change(passwordField(), { target: { value: "secret" } });
    const form = submitButton().closest("form")!;
    await act(async () => {
      fireEvent.submit(form);
      fireEvent.submit(form);
    });
    expect(submitButton().textContent).toBe("Signing in…");
    expect(submitButton().disabled).toBe(true);
    await act(async () => fireEvent.submit(form));
    expect(fetchMock).toHaveBeenCalledTimes(1);
    await act(async () => finish(new Response("{}", { status: 401 })));
    expect(screen.getByRole("status").textContent).toBe("Invalid username or password.");
    stubLogin(() => new Promise(() => {}));
    await act(async () => fireEvent.submit(form));
    expect(screen.queryByRole("status")).toBeNull();
  });
});
