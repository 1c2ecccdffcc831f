export default function App() {
  return (
    <div className="flex h-full flex-col bg-background text-foreground">
      <header className="border-b border-border bg-card px-4 py-3 font-medium">Montavo</header>
      <main className="flex-1" />
    </div>
  );
}
