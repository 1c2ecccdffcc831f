import { useState, type KeyboardEvent } from 'react';

// Editing a name in place: Enter or the save button keeps the draft, Escape drops it, and a
// blank draft falls back to `fallback` so nothing is left unlabelled.
export function useInlineRename(current: string, onRename: (name: string) => void, fallback: string) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState('');

  const startEditing = () => {
    setDraft(current);
    setEditing(true);
  };
  const commit = () => {
    onRename(draft.trim() || fallback);
    setEditing(false);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      commit();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      setEditing(false);
    }
  };

  return { editing, draft, setDraft, startEditing, commit, onKeyDown };
}
