import { Navigate, Route, Routes } from "react-router-dom";
import { StartPage } from "./pages/start/StartPage";

export function App() {
  return (
    <Routes>
      <Route path="/" element={<StartPage />} />
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
