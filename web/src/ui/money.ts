// The one money formatter: amounts in FCFA in French number format
// ("1 234 567,5 FCFA"). PDFs get plain spaces, because their standard fonts
// cannot draw the narrow no-break space the French format uses.

const frenchNumber = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

/** A number as an amount; anything that is not a finite number counts as 0. */
function toAmount(value: unknown): number {
  const amount = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof amount === 'number' && Number.isFinite(amount) ? amount : 0;
}

export function formatNumber(value: unknown): string {
  return frenchNumber.format(toAmount(value));
}

/** "1 234 567,5 FCFA" with the non-breaking spaces of the French format. */
export function formatMoney(value: unknown): string {
  return `${formatNumber(value)}\u00a0FCFA`;
}

/** Replaces the narrow and ordinary no-break spaces by plain spaces. */
export function withPlainSpaces(text: string): string {
  return text.replace(/[\u202f\u00a0]/g, ' ');
}

/** The amount as text that a PDF's standard fonts draw correctly. */
export function formatMoneyForPdf(value: unknown): string {
  return withPlainSpaces(formatMoney(value));
}
