import { TriangleAlert } from 'lucide-react';
import { Button } from '../ui/Button';
import { Modal } from '../ui/Modal';

export interface FileError {
  title: string;
  text: string;
}

/** Tells the user that a project file could not be written or read, so no work is lost unseen. */
export function FileErrorDialog({ error, onClose }: { error: FileError | null; onClose: () => void }) {
  return (
    <Modal
      open={error !== null}
      onOpenChange={(open) => !open && onClose()}
      title={
        <>
          <TriangleAlert className="h-5 w-5" />
          {error?.title}
        </>
      }
      titleClassName="text-destructive"
      className="max-w-md"
      footer={
        <Button variant="primary" onClick={onClose}>
          OK
        </Button>
      }
    >
      <p className="break-words text-sm text-muted-foreground">{error?.text}</p>
    </Modal>
  );
}
