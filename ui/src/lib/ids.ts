// Ids are prefix + epoch milliseconds + "_" + a per-kind counter, so two ids made in the
// same millisecond still differ.
function maker(prefix: string): () => string {
  let counter = 0;
  return () => {
    counter += 1;
    return `${prefix}${Date.now()}_${counter}`;
  };
}

export const newClipId = maker('clip_');
export const newSectionId = maker('section_');
export const newDemoClipId = maker('demo_clip_');
export const newDemoSectionId = maker('demo_section_');

/** Only section ids start with these prefixes; the board's drop handler relies on that. */
export function isSectionId(id: string): boolean {
  return id.startsWith('section_') || id.startsWith('demo_section_');
}
