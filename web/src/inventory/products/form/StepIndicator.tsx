// The product form's progress: numbered circles joined by bars, a tick on
// finished steps, and the caption "Étape <n> sur <count>".

import { Check } from 'lucide-react';
import { Fragment } from 'react';
import { cn } from '../../../ui/cn';

export function StepIndicator({ step, count }: { step: number; count: number }) {
  const steps = Array.from({ length: count }, (_, index) => index + 1);
  return (
    <div data-testid="step-indicator" className="grid gap-2">
      <div className="flex items-center">
        {steps.map((number) => (
          <Fragment key={number}>
            {number > 1 && <div className={cn('h-1 flex-1 rounded', number <= step ? 'bg-blue-600' : 'bg-slate-200')} />}
            <div
              aria-current={number === step ? 'step' : undefined}
              className={cn(
                'flex h-8 w-8 shrink-0 items-center justify-center rounded-full text-sm font-semibold',
                number <= step ? 'bg-blue-600 text-white' : 'bg-slate-200 text-slate-600',
              )}
            >
              {number < step ? <Check className="h-4 w-4" aria-label={`Étape ${number} terminée`} /> : number}
            </div>
          </Fragment>
        ))}
      </div>
      <p className="text-center text-sm text-slate-500">
        Étape {step} sur {count}
      </p>
    </div>
  );
}
