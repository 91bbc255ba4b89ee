// Offers a Blob as a download and lets its object URL go once the click is made.

export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.style.display = 'none';
  document.body.appendChild(a);
  try {
    a.click();
  } finally {
    a.remove();
    // The browser has taken the address with the click; revoking after the
    // current task keeps it valid for the download that just started.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}
