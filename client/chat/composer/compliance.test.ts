import { describe, expect, it } from 'vitest';
import { autoFixCompliance, checkCompliance } from './compliance';

describe('carrier compliance check', () => {
  it.each([
    ['', 'safe', '', []],
    ['   ', 'safe', '', []],
    ['Your order ships tomorrow.', 'safe', '', []],
    ['We sell VAPE pens and a cigar', 'violation', 'shaft', ['vape', 'cigar']],
    ['Cigars are not cigar', 'violation', 'shaft', ['cigar']],
    ['Ask about our e-cig range', 'violation', 'shaft', ['e-cig']],
    ['Join us for happy hour free drinks', 'violation', 'shaft', ['happy hour free drinks']],
    ['Weedkiller and cigarettes are on aisle 4', 'safe', '', []], // not whole words
    ['What the hell happened?', 'warning', 'vulgar', ['hell']],
    ['Hello, shell and Scrap metal', 'safe', '', []],
    ['damn vape', 'violation', 'shaft', ['vape']], // prohibited terms come first
    ['Claim your LOTTERY PRIZE today', 'warning', 'spam', ['claim your lottery prize']],
    ['get 100% free cash now', 'warning', 'spam', ['100% free cash']],
    ['THIS IS A VERY IMPORTANT NOTICE ABOUT YOUR ORDER', 'warning', 'caps', ['ALL_CAPS']],
    ['SHORT CAPS TEXT', 'safe', '', []], // fewer than 25 letters
  ])('%j → %s %s', (text, severity, category, terms) => {
    const status = checkCompliance(text);
    expect([status.severity, status.ruleCategory, status.flaggedTerms, status.isClean]).toEqual([severity, category, terms, severity === 'safe']);
  });

  it.each([
    ['ABCDEFGHIJKLMNOP abcdefghi', ''], // 16 of 25: 64%
    ['ABCDEFGHIJKLMNOPQ abcdefgh', 'caps'], // 17 of 25: 68%
  ])('the capitals threshold: %j', (text, category) => {
    expect(checkCompliance(text).ruleCategory).toBe(category);
  });

  it('writes the recommendation with the first term found', () => {
    expect(checkCompliance('cbd and thc oils').recommendation).toBe(
      "Prohibited carrier SHAFT term 'thc' detected. Cellular carriers (AT&T, Verizon, T-Mobile) block messages containing this content.",
    );
    expect(checkCompliance('this is crap').recommendation).toBe(
      "Sensitive or unprofessional word 'crap' detected. Consider revising before sending to customers.",
    );
    expect(checkCompliance('free crypto inside').recommendation).toBe("High-risk marketing trigger 'free crypto' may cause carrier spam filtering.");
  });
});

describe('Auto-Fix', () => {
  it.each([
    ['What the HELL, this is crap', 'What the HECK, this is issue'],
    ['Damn. Shit happens to Bastards', 'Darn. Trouble happens to Bastards'], // "Bastards" is another word
    ['THIS IS THIRTY LETTERS OF SHOUTING TEXT', 'This is thirty letters of shouting text'],
    ['WE ARE OPEN TODAY.   SEE YOU SOON. BYE', 'We are open today.   See you soon. Bye'],
    ['"HELLO THERE, THIS IS VERY LOUD INDEED"', '"Hello there, this is very loud indeed"'],
    ['DAMN THIS ORDER IS LATE AGAIN. SORRY', 'Darn this order is late again. Sorry'],
    ['Buy weed and 100% free cash', 'Buy weed and 100% free cash'], // left for the agent
    ['Shell hello', 'Shell hello'],
  ])('%j → %j', (text, fixed) => {
    expect(autoFixCompliance(text)).toBe(fixed);
  });

  it('leaves a clean text after fixing capitals', () => {
    const fixed = autoFixCompliance('PLEASE CALL US BACK ABOUT YOUR ACCOUNT TODAY');
    expect(checkCompliance(fixed).isClean).toBe(true);
  });
});
